# Rewrites integer port values in the LV2 description that JUCE generates
# (lv2:default 0 ;) as decimals (lv2:default 0.0 ;), which LV2 validators expect.
file(READ "${TTL}" text)
string(REGEX REPLACE "(lv2:(default|minimum|maximum) -?[0-9]+)( [;.])" "\\1.0\\3" fixed "${text}")
if(NOT fixed STREQUAL text)
    file(WRITE "${TTL}" "${fixed}")
endif()

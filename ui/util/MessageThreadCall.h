// Runs a function on the message thread from another thread and waits for
// its result, without deadlocking against a message thread that is itself
// waiting for the caller (a thread being stopped or joined).
#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Worker threads only. Posts function to the message thread and waits for it;
// polls giveUp while waiting, and when it answers true returns nothing: the
// function then does not run (or, if it had just started, its result is
// still used). Nothing as well when the message thread is gone.
inline std::optional<juce::String> CallOnMessageThreadAndWait(std::function<juce::String()> function,
                                                              const std::function<bool()>& giveUp)
{
    struct Call
    {
        std::function<juce::String()> function;
        juce::String result;
        juce::WaitableEvent done;
        std::atomic<bool> abandoned{false};
    };
    auto call = std::make_shared<Call>();
    call->function = std::move(function);
    const bool posted = juce::MessageManager::callAsync(
        [call]
        {
            if (!call->abandoned) call->result = call->function();
            call->done.signal();
        });
    if (!posted) return std::nullopt;
    constexpr int PollMilliseconds = 20;
    while (!call->done.wait(PollMilliseconds))
        if (giveUp())
        {
            call->abandoned = true;
            if (!call->done.wait(0)) return std::nullopt;
            break;
        }
    return call->result;
}

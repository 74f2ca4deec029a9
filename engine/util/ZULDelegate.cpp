/*
 * Default delegate callbacks: both progress reports return true and the other three notifications
 * do nothing.
 */
#include "ZUL/ZULDelegate.h"

bool ZULDelegate::LoadingProgress(float, std::string&, std::string&)
{
    return true;
}
bool ZULDelegate::SavingProgress(float, std::string&, std::string&)
{
    return true;
}
void ZULDelegate::GroupSelectionChanged() {}
void ZULDelegate::WhereIsSample(std::string&, char*) {}
void ZULDelegate::InstrumentParameterChanged() {}

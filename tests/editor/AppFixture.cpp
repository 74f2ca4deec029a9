/*
 * Gives each shell test a private settings folder by pointing XDG_CONFIG_HOME into a fresh
 * temporary folder and putting the old value back afterwards; it also writes project files through
 * the engine and pumps the message loop until a condition holds or time runs out.
 */
#include "AppFixture.h"

#include <ZUL/ZUL.h>

#include <cstdlib>

void AppFixture::SetUp()
{
    folder = folderName.getFile();
    ASSERT_TRUE(folder.createDirectory());
    projects = folder.getChildFile("projects");
    ASSERT_TRUE(projects.createDirectory());
    // The earlier value is kept so that TearDown restores exactly what was there, or unsets the
    // variable when there was none.
    hadConfigHome = std::getenv("XDG_CONFIG_HOME") != nullptr;
    if (hadConfigHome) savedConfigHome = std::getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", folder.getChildFile("config").getFullPathName().toRawUTF8(), 1);
}

void AppFixture::TearDown()
{
    if (hadConfigHome)
        setenv("XDG_CONFIG_HOME", savedConfigHome.toRawUTF8(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    folder.deleteRecursively();
}

juce::File AppFixture::MakeProject(const juce::String& fileName) const
{
    const juce::File file = projects.getChildFile(fileName);
    ZInstrument instrument;
    instrument.NewInstrument();
    EXPECT_TRUE(instrument.Save(file.getFullPathName().toStdString(), false)) << fileName;
    return file;
}

bool AppFixture::RunUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (!done())
    {
        // Past the deadline done() is asked once more, so a condition met during the last dispatch
        // still counts.
        if (juce::Time::getMillisecondCounter() > deadline) return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// The command line: this test program's own arguments from /proc, exact
// matches after the program name, and the override tests use.
#include "platform/os/CommandLine.h"

#include <gtest/gtest.h>

#include <string>

TEST(CommandLine, TheProgramsOwnArgumentsComeFromProc) {
    const auto& args = vyx::os::commandLineArguments();
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args[0].find("VyxOs_tests"), std::string::npos) << args[0];
}

TEST(CommandLine, OnlyWholeArgumentsAfterTheProgramNameMatchAndTheOverrideReplacesThem) {
    vyx::os::setCommandLineOverride(std::vector<std::string>{"/ssdump", "prog", "/postlow", "x/ssdumpy"});
    EXPECT_TRUE(vyx::os::hasCommandLineArgument("/postlow"));
    EXPECT_FALSE(vyx::os::hasCommandLineArgument("/ssdump"));  // the program name is no argument
    EXPECT_FALSE(vyx::os::hasCommandLineArgument("/POSTLOW"));
    EXPECT_FALSE(vyx::os::hasCommandLineArgument("/post"));
    vyx::os::setCommandLineOverride(std::nullopt);
    EXPECT_FALSE(vyx::os::hasCommandLineArgument("/postlow"));
    EXPECT_NE(vyx::os::commandLineArguments()[0].find("VyxOs_tests"), std::string::npos);
}

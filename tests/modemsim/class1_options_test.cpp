#include <gtest/gtest.h>

#include <stdexcept>

#include "modemsim/scenarios/program_options.h"

namespace zqv::sim {
namespace {

ProgramOptions Parse(std::vector<std::string> args) {
  args.insert(args.begin(), {"--com", "1", "--ports", "/tmp/p"});
  return ParseProgramOptions(args, [](const char*) -> const char* { return nullptr; });
}

TEST(Class1Options, FlagsSetTheModemAndItsFarEnd) {
  const Class1Settings c = Parse({"--fax-classes",     "0,1,1.0",  "--class1-receive", "in.tif",
                                  "--class1-send",     "out.tif",  "--class1-ecm",     "no",
                                  "--class1-id",       "+1 555 7", "--class1-speed",   "8",
                                  "--class1-ftt",      "1",        "--class1-rtn",     "2",
                                  "--class1-drop",     "3,5",      "--class1-spoil",   "2,4",
                                  "--class1-far-fine", "no",       "--class1-far-2d",  "no"})
                               .scenario.class1;
  EXPECT_EQ(c.classes, (std::vector<std::string>{"0", "1", "1.0"}));
  EXPECT_EQ(c.receiveFile, "in.tif");
  EXPECT_EQ(c.sendFile, "out.tif");
  EXPECT_FALSE(c.ecm);
  EXPECT_EQ(c.farId, "+1 555 7");
  EXPECT_EQ(c.lineSpeed, 8);
  EXPECT_EQ(c.failTrainings, 1);
  EXPECT_EQ(c.rtnPages, 2);
  EXPECT_EQ(c.dropFrames, (std::vector<int>{3, 5}));
  EXPECT_EQ(c.spoilDataFrames, (std::vector<int>{2, 4}));
  EXPECT_FALSE(c.fine);
  EXPECT_FALSE(c.twoDimensional);
}

TEST(Class1Options, BadValuesNameTheFlag) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--fax-classes", "0,1,3"}, {"--class1-speed", "0"}, {"--class1-drop", "2,x"}}) {
    try {
      Parse(args);
      ADD_FAILURE() << args[0] << " " << args[1] << " was taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(args[0].substr(2)), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zqv::sim

/*
 * Checks that FormatPortLine joins a port's fields with tabs, prints an empty field as a dash, and
 * turns any tab or line break inside a field into a space.
 */
#include <gtest/gtest.h>

#include "cli/CliSupport.h"

namespace mivora::cli {
namespace {

TEST(FormatPortLine, TabsBetweenFieldsDashForEmptyNoBreakInside) {
    struct Case {
        std::vector<std::string> fields;
        std::string line;
    };
    // The third case shows that CR and LF each become one space, so "\r\n" leaves two spaces. It
    // also shows that a field that is already "-" is kept as it is.
    const Case cases[] = {
        {{"/dev/ttyUSB0", "USB-Serial Controller", "Prolific", "A1B2",
          "/dev/serial/by-id/usb-Prolific_A1B2-if00-port0"},
         "/dev/ttyUSB0\tUSB-Serial Controller\tProlific\tA1B2\t"
         "/dev/serial/by-id/usb-Prolific_A1B2-if00-port0"},
        {{"/dev/ttyS0", "", "", "", ""}, "/dev/ttyS0\t-\t-\t-\t-"},
        {{"/dev/ttyACM0", "two\twords", "line\r\nbreak", "-", ""},
         "/dev/ttyACM0\ttwo words\tline  break\t-\t-"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatPortLine(c.fields), c.line);
}

}  // namespace
}  // namespace mivora::cli

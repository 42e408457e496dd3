// The conversions between names as archives store them (Windows-1252) and Qt's strings.
#include <gtest/gtest.h>

#include <QString>

#include "platform/qt/ansi_text.h"

namespace {

TEST(AnsiText, QtStrings) {
  EXPECT_EQ(platform::AnsiToQString("caf\xE9 \x80"), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_EQ(platform::QStringToAnsi(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xC5\x81 \xF0\x9F\x98\x80")),
            "caf\xE9 \x80 ? ?");
}

}  // namespace

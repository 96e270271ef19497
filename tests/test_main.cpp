#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Headless, on a screen larger than the editor's window.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" BRINDLE_SOURCE_DIR "/tests/offscreen.json");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

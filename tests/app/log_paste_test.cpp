// Pasting into the log on a real X screen: Ctrl+V, Shift+Insert and the middle button, with a
// clipboard that no program owns, one that offers only a picture, and one with text. Only the text
// is pasted; the others leave the log as it was (an empty clipboard used to end the program).
#include "app/Main.h"
#include "tests/support/mouse.h"
#include "tests/support/started_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

namespace {

enum class TGesture { CtrlV, ShiftInsert, MiddleButton };
enum class TOffer { Nothing, PictureOnly, Text };

constexpr const char16_t kPasted[] = u"вставка из буфера";

struct TPasteCase {
    const char* name;
    TGesture gesture;
    TOffer offer;
};

std::ostream& operator<<(std::ostream& out, const TPasteCase& c) {
    return out << c.name;
}

// The clipboard each gesture pastes from: the middle button takes the selection.
QClipboard::Mode ModeOf(TGesture gesture) {
    return gesture == TGesture::MiddleButton ? QClipboard::Selection : QClipboard::Clipboard;
}

class LogPaste : public dp::test::StartedWindow<>, public ::testing::WithParamInterface<TPasteCase> {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (platform " << QGuiApplication::platformName().toStdString()
                         << ")";
        Start().show();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        form_->MemoLog->setFocus();
    }

    void TearDown() override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear(QClipboard::Clipboard);
        clipboard->clear(QClipboard::Selection);
    }

    // Fills the clipboard of the mode, or leaves it to no owner at all.
    static void Offer(TOffer offer, QClipboard::Mode mode) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        switch (offer) {
        case TOffer::Nothing:
            clipboard->clear(mode);
            break;
        case TOffer::PictureOnly: {
            auto* data = new QMimeData();
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::red);
            data->setImageData(picture);
            clipboard->setMimeData(data, mode);
            break;
        }
        case TOffer::Text:
            clipboard->setText(QString::fromUtf16(kPasted), mode);
            break;
        }
    }

    void Paste(TGesture gesture) {
        TMemo* log = form_->MemoLog;
        switch (gesture) {
        case TGesture::CtrlV:
            QTest::keyClick(log, Qt::Key_V, Qt::ControlModifier);
            break;
        case TGesture::ShiftInsert:
            QTest::keyClick(log, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case TGesture::MiddleButton: {
            QWidget* area = log->viewport();
            dp::test::SendMouse(area, QEvent::MouseButtonPress, Qt::MiddleButton, dp::test::Middle(area));
            dp::test::SendMouse(area, QEvent::MouseButtonRelease, Qt::MiddleButton, dp::test::Middle(area));
            break;
        }
        }
    }
};

TEST_P(LogPaste, PastesTextOnly) {
    const TPasteCase& c = GetParam();
    const QClipboard::Mode mode = ModeOf(c.gesture);
    ASSERT_TRUE(mode == QClipboard::Clipboard || QGuiApplication::clipboard()->supportsSelection());
    Offer(c.offer, mode);
    if (c.offer == TOffer::Nothing) {
        // The data the toolkit hands to the paste: there, and offering no format at all.
        const QMimeData* offered = QGuiApplication::clipboard()->mimeData(mode);
        ASSERT_NE(offered, nullptr);
        ASSERT_TRUE(offered->formats().isEmpty()) << offered->formats().join(u',').toStdString();
    }
    const QString before = form_->MemoLog->toPlainText();

    Paste(c.gesture);

    const QString after = form_->MemoLog->toPlainText();
    if (c.offer == TOffer::Text) {
        EXPECT_EQ(after.size(), before.size() + QString::fromUtf16(kPasted).size());
        EXPECT_TRUE(after.contains(QString::fromUtf16(kPasted))) << after.toStdString();
    } else {
        EXPECT_EQ(after, before);
    }
    EXPECT_FALSE(form_->Closed());
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, LogPaste,
    ::testing::Values(TPasteCase{"CtrlV_EmptyClipboard", TGesture::CtrlV, TOffer::Nothing},
                      TPasteCase{"ShiftInsert_EmptyClipboard", TGesture::ShiftInsert, TOffer::Nothing},
                      TPasteCase{"MiddleButton_EmptySelection", TGesture::MiddleButton, TOffer::Nothing},
                      TPasteCase{"CtrlV_PictureOnly", TGesture::CtrlV, TOffer::PictureOnly},
                      TPasteCase{"MiddleButton_PictureOnly", TGesture::MiddleButton, TOffer::PictureOnly},
                      TPasteCase{"CtrlV_Text", TGesture::CtrlV, TOffer::Text},
                      TPasteCase{"ShiftInsert_Text", TGesture::ShiftInsert, TOffer::Text},
                      TPasteCase{"MiddleButton_Text", TGesture::MiddleButton, TOffer::Text}),
    [](const ::testing::TestParamInfo<TPasteCase>& info) { return std::string(info.param.name); });

} // namespace

// The toolkit's dialogs follow the user's language once its translations are loaded; the program's
// own message boxes carry the program's title and one Russian button, and its own dialogs Russian
// buttons, whatever the language.
#include "controls/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Installs the toolkit's Russian translations before each test and, after it, removes every
// translator parented to the application, so the next test starts with none.
class ToolkitInRussian : public ::testing::Test {
protected:
    void SetUp() override {
        loaded_ = dp::LoadToolkitTranslations(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override {
        // Only direct children of qApp are looked at, so a translator parented elsewhere would
        // stay installed.
        for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    bool loaded_ = false;
};

TEST_F(ToolkitInRussian, DialogButtonsSpeakRussian) {
    ASSERT_TRUE(loaded_) << "the toolkit's Russian translations are installed with the program";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The ampersand is stripped because a translated label may carry a keyboard-mnemonic marker.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Отмена"));
}

TEST_F(ToolkitInRussian, ProgramMessageBoxesCarryTheProgramsTitleAndOneRussianButton) {
    ASSERT_TRUE(loaded_);
    // Each of the three icons must leave the title and the single button unchanged.
    for (const dp::TMsgIcon icon : {dp::TMsgIcon::Warning, dp::TMsgIcon::Information, dp::TMsgIcon::Error}) {
        QMessageBox box;
        dp::PrepareMessageBox(box, QStringLiteral("Файл сохранен: a.jpg"), QString::fromUtf8(dp::kAppTitle),
                              icon);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Расчет ДП"));
        ASSERT_EQ(box.buttons().size(), 1);
        EXPECT_EQ(box.buttons().front()->text(), QStringLiteral("ОК")) << "in Cyrillic letters";
        EXPECT_EQ(box.defaultButton(), box.buttons().front());
        EXPECT_EQ(box.escapeButton(), box.buttons().front());
    }
}

// The program's own dialogs of one field speak Russian whatever the desktop's language, with the
// toolkit's translations or without them.
TEST(ProgramDialogs, FieldDialogsHaveRussianButtonsInAnyLanguage) {
    dp::SetDialogs(nullptr); // the real dialogs
    QStringList seen;
    // The call under test blocks in the dialog's own event loop, so a zero-delay timer queued just
    // before it runs inside that loop. It records every button's text and rejects the dialog.
    const auto look = [&seen] {
        QTimer::singleShot(0, [&seen] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) seen << b->text();
            dialog->reject();
        });
    };
    look();
    // A rejected query returns the default text it was given, here "5".
    EXPECT_EQ(
        dp::Dialogs().InputQuery(QStringLiteral("Ввод"), QStringLiteral("Значение:"), QStringLiteral("5")),
        QStringLiteral("5"));
    look();
    // A rejected number dialog returns false.
    EXPECT_FALSE(
        dp::Dialogs().InputNumber(nullptr, QStringLiteral("Переход"), QStringLiteral("Номер:"), 1, 1, 9));
    seen.sort();
    // Two dialogs, each with one OK and one Cancel, sort to this string.
    EXPECT_EQ(seen.join(u'|'), QStringLiteral("ОК|ОК|Отмена|Отмена"));
}

TEST(ToolkitTranslations, ALanguageWithoutTranslationsLoadsNothing) {
    EXPECT_FALSE(dp::LoadToolkitTranslations(QLocale(QLocale::Swahili, QLocale::Kenya)));
    // Nothing was installed, so the application has no translator children left.
    EXPECT_TRUE(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly).isEmpty());
}

} // namespace

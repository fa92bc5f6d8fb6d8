// The main window as designed: caption, size and place, ownership and drawing order, what its shapes,
// values and buttons look like, the pictures it carries, and that every text it shows can be read whole.
// (The kind of every component, and which events it may be given, the compiler checks in the component
// table itself.)
#include "app/Main.h"
#include "controls/controls.h"
#include "tests/support/row_names.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/started_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using dp::test::PrintTo;

class MainWindowDesign : public ::testing::Test {
protected:
    dp::test::ScopedScriptedDialogs dialogs_;
    std::unique_ptr<TForm1> form_ = std::make_unique<TForm1>();
};

// Every control of the window is owned by it, once: the window releases each of them, and nothing
// else claims one.
TEST_F(MainWindowDesign, EveryControlIsOwnedByTheWindowOnce) {
    std::multiset<QObject*> owned;
    for (QObject* o : form_->ComponentList()) owned.insert(o);
    std::multiset<QObject*> controls;
    for (QObject* o : form_->findChildren<QObject*>())
        if (dynamic_cast<dp::TControlBase*>(o) != nullptr) controls.insert(o);
    EXPECT_EQ(owned, controls);
    EXPECT_EQ(form_->ComponentCount(), static_cast<int>(controls.size()));
}

TEST_F(MainWindowDesign, SchematicIsDrawnInTheOrderOfCreation) {
    // Later children of the schematic lie over earlier ones: the labels over the shapes.
    std::vector<QString> drawn;
    for (QObject* o : form_->PanelSch->Content()->children()) drawn.push_back(o->objectName());
    const std::vector<QString> expected = {"LineA",       "LineReg", "LineRP",  "ShURP",    "ShRL",
                                           "shRR",        "LineB",   "LabR_UI", "LabRL_U",  "LabRL_I",
                                           "LabRL_P",     "LabR_L",  "LabR",    "LabRP_U",  "LabRP_I",
                                           "LabURP_Calc", "LabRP_P", "PanelP",  "PanelLRP", "GroupBox1"};
    EXPECT_EQ(drawn, expected);
}

TEST_F(MainWindowDesign, WindowHasItsDesignCaptionSizeAndPosition) {
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Расчет токов ДП"));
    EXPECT_EQ(form_->size(), QSize(818, 439));
    EXPECT_EQ(form_->pos(), QPoint(256, 119));
    EXPECT_EQ(form_->Width(), 834);
    EXPECT_EQ(form_->Height(), 478);
    EXPECT_EQ(form_->font().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(form_->font().pixelSize(), 11);
}

TEST_F(MainWindowDesign, ShapesAreDrawnAsDesigned) {
    struct Row {
        TShape* shape;
        TShapeType type;
        int pen;
    };
    const Row rows[] = {{form_->LineA, stRoundRect, 3},  {form_->LineReg, stRectangle, 3},
                        {form_->LineRP, stRoundRect, 3}, {form_->ShURP, stRoundRect, 1},
                        {form_->ShRL, stRectangle, 1},   {form_->shRR, stRectangle, 1},
                        {form_->LineB, stRoundRect, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shape->objectName().toStdString());
        EXPECT_EQ(r.shape->Shape(), r.type);
        EXPECT_EQ(r.shape->Pen().Width, r.pen);
        EXPECT_EQ(r.shape->Pen().Color, QColor(Qt::black));
        EXPECT_EQ(r.shape->Brush().Color, QColor(Qt::white));
    }
}

TEST_F(MainWindowDesign, ClickableValuesShowTheHandCursorAndBoldType) {
    for (TLabel* l : {form_->LabRL_P, form_->LabR_L, form_->LabR, form_->LabRP_U}) {
        EXPECT_EQ(l->Cursor(), crHandPoint) << l->objectName().toStdString();
        EXPECT_TRUE(l->Font().Style & fsBold) << l->objectName().toStdString();
    }
    for (TLabel* l : {form_->LabR_UI, form_->LabRL_U, form_->LabRL_I, form_->LabRP_I, form_->LabURP_Calc,
                      form_->LabRP_P}) {
        EXPECT_EQ(l->Cursor(), crDefault) << l->objectName().toStdString();
        EXPECT_FALSE(l->Font().Style & fsBold) << l->objectName().toStdString();
        EXPECT_FALSE(static_cast<bool>(l->OnClick)) << l->objectName().toStdString();
    }
    EXPECT_FALSE(form_->LabRL_P->AutoSize());
    EXPECT_TRUE(form_->LabRL_P->WordWrap());
}

TEST_F(MainWindowDesign, SchematicLabelsAreTransparent) {
    for (QObject* o : form_->PanelSch->Content()->children()) {
        if (auto* l = dynamic_cast<TLabel*>(o)) {
            EXPECT_TRUE(l->Transparent()) << l->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowDesign, RadioButtonsStartWithTheDesignChoice) {
    EXPECT_TRUE(form_->ch75W->Checked());
    EXPECT_FALSE(form_->ch150W->Checked());
    EXPECT_TRUE(form_->chR_LRP_24->Checked());
    EXPECT_FALSE(form_->chR_LRP_16->Checked());
    EXPECT_FALSE(form_->chR_LRP_6->Checked());
    EXPECT_FALSE(form_->chR_LRP_0->Checked());
    EXPECT_EQ(form_->chR_LRP_0->Color(), QApplication::palette().color(QPalette::Button));
}

TEST_F(MainWindowDesign, ScreenshotButtonExplainsShiftInItsTooltip) {
    // Its first line as designed; the keys of the screenshot follow.
    EXPECT_EQ(form_->ButScr->Hint().section(u'\n', 0, 0),
              QStringLiteral("Для выбора имени файла зажать клавишу Shift"));
    EXPECT_TRUE(form_->ButScr->ShowHint());
    EXPECT_EQ(form_->ButScr->toolTip(), form_->ButScr->Hint());
    EXPECT_EQ(form_->ButScr->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowDesign, StatusBarHasTwoEmptyPanelsAndASizeGrip) {
    EXPECT_TRUE(form_->StatBar->isSizeGripEnabled());
    const auto panels = form_->StatBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0]->width(), 100);
    EXPECT_EQ(panels[1]->width(), 200);
    EXPECT_TRUE(panels[0]->text().isEmpty());
    EXPECT_TRUE(panels[1]->text().isEmpty());
    EXPECT_TRUE(form_->StatBar->currentMessage().isEmpty());
}

TEST_F(MainWindowDesign, TimerTicksEverySecondFromCreation) {
    EXPECT_TRUE(form_->TimerRefresh->isActive());
    EXPECT_EQ(form_->TimerRefresh->interval(), 1000);
    EXPECT_EQ(form_->TimerRefresh->parent(), form_.get());
}

TEST_F(MainWindowDesign, TabOrderFollowsTheDesign) {
    const std::vector<QWidget*> expected = {form_->ch75W,      form_->ch150W,    form_->chR_LRP_24,
                                            form_->chR_LRP_16, form_->chR_LRP_6, form_->chR_LRP_0,
                                            form_->Button1,    form_->MemoLog};
    std::vector<QWidget*> chain;
    QWidget* w = form_->ch75W;
    for (int i = 0; i < 200 && chain.size() < expected.size(); ++i, w = w->nextInFocusChain()) {
        if (std::find(expected.begin(), expected.end(), w) != expected.end() &&
            std::find(chain.begin(), chain.end(), w) == chain.end())
            chain.push_back(w);
    }
    EXPECT_EQ(chain, expected);
}

// The pictures are stored with the program as uncompressed 24-bit bitmaps.
struct TPictureRow {
    const char* name;
    const char* path;
    int width;
    int height;
};

class StoredPicture : public ::testing::TestWithParam<TPictureRow> {};

TEST_P(StoredPicture, IsAnUncompressed24BitBitmap) {
    QFile file(QString::fromUtf8(GetParam().path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();
    ASSERT_GE(b.size(), 54);
    auto u16 = [&](int at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(u32(18), GetParam().width);
    EXPECT_EQ(u32(22), GetParam().height);
    EXPECT_EQ(u16(28), 24); // bits per pixel
    EXPECT_EQ(u32(30), 0);  // no compression
    EXPECT_EQ(u32(2), b.size());
}

INSTANTIATE_TEST_SUITE_P(MainWindow, StoredPicture,
                         ::testing::Values(TPictureRow{"Choke", ":/pictures/choke.bmp", 15, 9},
                                           TPictureRow{"Help", ":/pictures/help.bmp", 16, 14}),
                         dp::test::RowNames());

TEST_F(MainWindowDesign, ChokePictureIsBlackAndWhiteWithAFrameAndTheWireOnTheSixthRow) {
    const QImage& p = form_->imLRP->Picture();
    ASSERT_EQ(p.size(), QSize(15, 9));
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const QRgb c = p.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(c == 0x000000 || c == 0xFFFFFF) << x << "," << y;
            if (x == 0 || y == 0 || x == 14 || y == 8) {
                EXPECT_EQ(c, 0x000000u) << "frame " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(p.pixel(1, 5) & 0xFFFFFF, 0x000000u);  // wire comes in from the left
    EXPECT_EQ(p.pixel(13, 5) & 0xFFFFFF, 0x000000u); // and from the right
    EXPECT_EQ(p.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    int topsOnThirdRow = 0;
    for (int x = 1; x < 14; ++x) topsOnThirdRow += (p.pixel(x, 2) & 0xFFFFFF) == 0 ? 1 : 0;
    EXPECT_GT(topsOnThirdRow, 0);
    for (int x = 1; x < 14; ++x)
        EXPECT_EQ(p.pixel(x, 1) & 0xFFFFFF, 0xFFFFFFu) << "loops end on the third row";
    // Drawn at its own size at the top-left corner of the 25 x 15 control.
    EXPECT_FALSE(form_->imLRP->Stretch());
    EXPECT_FALSE(form_->imLRP->Center());
    EXPECT_EQ(form_->imLRP->PictureRect(), QRect(0, 0, 15, 9));
}

TEST_F(MainWindowDesign, HelpGlyphIsOnGreyWhichIsItsTransparentColour) {
    const QImage& g = form_->ButHelp->Glyph();
    ASSERT_EQ(g.size(), QSize(16, 14));
    EXPECT_EQ(QColor(g.pixel(0, 13)), QColor(212, 208, 200));
    bool darkBlue = false;
    bool black = false;
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QColor c(g.pixel(x, y));
            darkBlue |= x >= 8 && c == QColor(0, 0, 132);
            black |= x < 8 && c == QColor(0, 0, 0);
        }
    }
    EXPECT_TRUE(darkBlue) << "question mark on the right";
    EXPECT_TRUE(black) << "arrow on the left";
    // The grey does not reach the screen: the button face shows through.
    const QImage shown = form_->ButHelp->CurrentGlyph();
    EXPECT_EQ(qAlpha(shown.pixel(0, 13)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 255);
}

} // namespace

namespace {

// What the started window shows can be read whole: every visible text fits in its control, and every
// visible control lies within its parent (only the schematic scrolls, its content is as wide as the
// chain). A changed caption, font or size that cuts a text off fails here, whatever the design numbers.
class ShownWindow : public dp::test::StartedWindow<> {};

// The size a text needs in w's font: its lines, wrapped at width when it wraps.
QSize TextSize(const QWidget& w, const QString& text, int wrapWidth = 0) {
    const QFontMetrics metrics(w.font());
    if (wrapWidth > 0)
        return metrics.boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap, text).size();
    return metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text).size();
}

void ExpectReadableWhole(const QWidget& w) {
    const std::string name = w.objectName().toStdString();
    const QWidget* parent = w.parentWidget();
    if (parent != nullptr && !w.isWindow() &&
        qobject_cast<const QScrollArea*>(parent->parentWidget()) == nullptr &&
        qobject_cast<const QScrollArea*>(&w) == nullptr) {
        EXPECT_TRUE(parent->rect().contains(w.geometry()))
            << name << " at " << w.x() << "," << w.y() << " " << w.width() << "x" << w.height() << " beyond "
            << parent->objectName().toStdString();
    }
    if (auto* label = dynamic_cast<const TLabel*>(&w)) {
        QString text = label->Caption();
        text.replace(QChar(13), QChar(10));
        const QSize need = TextSize(w, text, label->WordWrap() ? w.width() : 0);
        EXPECT_LE(need.width(), w.width()) << name << ": \"" << text.toStdString() << "\"";
        EXPECT_LE(need.height(), w.height()) << name << ": \"" << text.toStdString() << "\"";
    } else if (auto* radio = qobject_cast<const QRadioButton*>(&w)) {
        // Its text is drawn right of the indicator, in the rest of its width.
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        const QRect contents = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
        EXPECT_LE(TextSize(w, radio->text()).width(), contents.width())
            << name << ": \"" << radio->text().toStdString() << "\"";
    } else if (auto* button = qobject_cast<const QAbstractButton*>(&w)) {
        if (!button->text().isEmpty()) {
            EXPECT_LE(button->sizeHint().width(), w.width())
                << name << ": \"" << button->text().toStdString() << "\"";
        }
    } else if (auto* box = qobject_cast<const QGroupBox*>(&w)) {
        EXPECT_LE(box->minimumSizeHint().width(), w.width())
            << name << ": \"" << box->title().toStdString() << "\"";
    }
    for (QObject* o : w.children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child != nullptr && !child->isWindow() && child->isVisible()) ExpectReadableWhole(*child);
    }
}

TEST_F(ShownWindow, EveryTextItShowsFitsItsControlAndEveryControlItsParent) {
    TForm1& f = Start();
    f.ButADD->Click();
    f.ButADD->Click();
    f.show();
    QApplication::processEvents();
    ExpectReadableWhole(f);
    // The same with the chain too long for its supply voltage: the notice and the red results.
    f.State.U_RP = 100;
    f.Calculate();
    ASSERT_TRUE(f.LabImposs->isVisible());
    ExpectReadableWhole(f);
}

} // namespace

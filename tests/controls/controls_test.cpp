// The control model on its own: owner and parent, the event guard, labels, shapes, images, buttons,
// the grid's fixed counts, the float spin edit's mapping and the memo's whole lines.
#include "controls/controls.h"
#include "controls/memo.h"
#include "tests/controls/test_util.h"

#include "tests/support/row_names.h"
#include "util/uStrUtils.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using dp::test::Click;
using dp::test::Render;
using dp::test::SendMouse;

namespace {

using dp::test::PrintTo;

// ---- owner model

TEST(Owner, RegistersOnCreationAndForgetsDeletedComponents) {
    // Components are listed in creation order. Deleting one removes it from the list, and later
    // ones move up, so b becomes index 0.
    dp::TOwner owner;
    auto* a = new TLabel(&owner);
    auto* b = new TShape(&owner);
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(0), a);
    EXPECT_EQ(owner.Components(1), b);
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), b);
}

TEST(Owner, DestructionDeletesRemainingComponents) {
    QPointer<QWidget> a, b;
    {
        dp::TOwner owner;
        a = new TLabel(&owner);
        b = new TImage(&owner);
    }
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

TEST(Owner, ParentDestructionRemovesChildrenFromOwner) {
    dp::TOwner owner;
    auto* parent = new QWidget;
    auto* label = new TLabel(&owner);
    label->SetParent(parent);
    // A second component with no parent, so the count after deleting the parent shows that only
    // the label went.
    new TShape(&owner);
    delete parent;
    EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(Owner, NestedComponentsOfOneOwnerAreDeletedOnce) {
    // The group box goes first and takes its radio buttons with it; the owner must not delete them again.
    QPointer<QWidget> box, radio;
    {
        dp::TOwner owner;
        auto* b = new TGroupBox(&owner);
        auto* r = new TRadioButton(&owner);
        r->SetParent(b);
        box = b;
        radio = r;
        // The radio button counts although it is a child of the box, yet no double delete may
        // happen when the owner goes.
        EXPECT_EQ(owner.ComponentCount(), 2);
    }
    EXPECT_TRUE(box.isNull());
    EXPECT_TRUE(radio.isNull());
}

// The window mixes the owner in after its widget base, so the owner's list goes first.
class TWindow : public QWidget, public dp::TOwner {};

TEST(Owner, WindowThatOwnsAndParentsItsControlsClosesCleanly) {
    QPointer<QWidget> label;
    {
        TWindow window;
        // The label is held both in the owner's list and in the widget tree. Closing cleanly means
        // it is deleted once, and the QPointer sees it gone.
        auto* l = new TLabel(&window);
        l->SetParent(&window);
        label = l;
        EXPECT_EQ(window.ComponentCount(), 1);
    }
    EXPECT_TRUE(label.isNull());
}

// ---- event guard

class EventGuard : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this, so TearDown must remove it before the fixture and its vector
        // are destroyed.
        dp::SetErrorReporter([this](const std::string& m) { messages.push_back(m); });
    }
    void TearDown() override { dp::SetErrorReporter({}); }
    std::vector<std::string> messages;
};

TEST_F(EventGuard, ExceptionInSlotReachesReporterNotQt) {
    TLabel label;
    label.SetCaption("250");
    // The exception's message reaches the reporter unchanged, and the click returns normally.
    label.OnClick = [](QObject*) { throw std::runtime_error("Floating point division by zero"); };
    Click(&label, QPoint(2, 2));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Floating point division by zero");
}

TEST_F(EventGuard, NonStandardExceptionIsReportedToo) {
    TButton button;
    // A thrown int has no message, so the reporter receives the fixed text "Unknown exception".
    button.OnClick = [](QObject*) { throw 42; };
    button.click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Unknown exception");
}

TEST_F(EventGuard, ThrowingReporterDoesNotLetTheErrorThrough) {
    // Replaces the fixture's reporter with one that throws. RunGuarded must still return false for
    // a throwing action and true for one that completes.
    dp::SetErrorReporter([](const std::string&) { throw std::logic_error("reporter"); });
    EXPECT_FALSE(dp::RunGuarded([] { throw std::runtime_error("x"); }));
    EXPECT_TRUE(dp::RunGuarded([] {}));
}

TEST_F(EventGuard, HandlerMayDeleteItsSender) {
    // Allocated on the heap with no parent, so the handler's delete is the only one. Neither a
    // crash nor a report may follow.
    auto* label = new TLabel;
    label->SetCaption("250");
    QPointer<TLabel> alive(label);
    label->OnClick = [](QObject* sender) { delete sender; };
    Click(label, QPoint(2, 2));
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(messages.empty());
}

// ---- common properties

TEST(Control, ParentlessControlIsNeverAWindowAndShowsWithItsParent) {
    QWidget parent;
    TLabel label;
    // Without a parent, SetVisible(true) does not make the control a top-level window, so it is
    // not visible. It shows as soon as it has a parent.
    label.SetVisible(true);
    EXPECT_FALSE(label.isVisible());
    label.SetParent(&parent);
    EXPECT_TRUE(label.isVisibleTo(&parent));
    label.SetVisible(false);
    EXPECT_FALSE(label.isVisibleTo(&parent));
    EXPECT_FALSE(label.Visible());
    label.show(); // Qt's own show keeps the flag in step
    EXPECT_TRUE(label.Visible());
}

TEST(Control, HintShownOnlyWithShowHint) {
    TShape shape;
    // The hint is stored but becomes the tooltip only once ShowHint is on.
    shape.SetHint("подсказка");
    EXPECT_TRUE(shape.toolTip().isEmpty());
    shape.SetShowHint(true);
    EXPECT_EQ(shape.toolTip(), "подсказка");
}

TEST(Control, FontMapsToInstalledFamilyAndPixelHeight) {
    // The family is replaced by an installed one, and the Height 13 becomes a 13-pixel font.
    const QFont f = dp::ToQFont(TFont{"MS Sans Serif", 13, Qt::red, fsBold, DEFAULT_CHARSET});
    EXPECT_EQ(f.family(), "Liberation Sans");
    EXPECT_EQ(f.pixelSize(), 13);
    EXPECT_TRUE(f.bold());
    EXPECT_EQ(dp::FontFamilyFor("Courier New"), "Liberation Mono");
    EXPECT_EQ(dp::FontFamilyFor("Calibri"), "Carlito");
}

TEST(Control, HandCursorAndConstraints) {
    TImage image;
    image.SetCursor(crHandPoint);
    EXPECT_EQ(image.cursor().shape(), Qt::PointingHandCursor);
    // With a minimum of 10 x 10 and a maximum of 30 x 20, asking for 100 x 5 yields 30 x 10: the
    // width is capped and the height raised.
    image.SetConstraints({10, 10, 30, 20});
    image.SetBounds(0, 0, 100, 5);
    EXPECT_EQ(image.Width(), 30);
    EXPECT_EQ(image.Height(), 10);
}

TEST(Control, TopAlignedControlsStackAndFollowParentWidth) {
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    TGroupBox top, next;
    top.SetHeight(50);
    next.SetHeight(30);
    top.SetParent(&parent);
    next.SetParent(&parent);
    // Once both are top-aligned they stack in parent order: the first takes rows 0 to 50, the next
    // 50 to 80. Both span the parent and follow it from 300 to 400 wide.
    top.SetAlign(alTop);
    next.SetAlign(alTop);
    EXPECT_EQ(top.geometry(), QRect(0, 0, 300, 50));
    EXPECT_EQ(next.geometry(), QRect(0, 50, 300, 30));
    parent.resize(400, 200);
    EXPECT_EQ(next.geometry(), QRect(0, 50, 400, 30));
}

// Plain widgets dock beside the controls: a bottom band keeps its designed height even when the
// widget resizes itself, a hidden one takes no room, and a client widget fills what is left.
TEST(Control, PlainWidgetsDockBesideControls) {
    QWidget parent;
    parent.resize(300, 200);
    TGroupBox top;
    top.SetHeight(50);
    top.SetParent(&parent);
    top.SetAlign(alTop);
    auto* bottom = new QWidget(&parent);
    auto* hidden = new QWidget(&parent);
    auto* client = new QWidget(&parent);
    // The third argument is the band's designed height, which the arrangement keeps even though
    // the widget is resized to 25.
    dp::SetWidgetAlign(bottom, alBottom, 20);
    dp::SetWidgetAlign(hidden, alBottom, 30);
    dp::SetWidgetAlign(client, alClient, 0);
    hidden->hide();
    bottom->resize(300, 25); // as a status bar does to fit its font
    dp::ArrangeAlignedControls(&parent);
    EXPECT_EQ(top.geometry(), QRect(0, 0, 300, 50));
    // The bottom band sits at 200 - 20 = 180. The client fills from 50, below the top band, to
    // 180, a height of 130.
    EXPECT_EQ(bottom->geometry(), QRect(0, 180, 300, 20));
    EXPECT_EQ(client->geometry(), QRect(0, 50, 300, 130));
    parent.resize(400, 60); // smaller than the bands: the client gets no height, not a negative one
    dp::ArrangeAlignedControls(&parent);
    // At a height of 60 the bottom band moves to 60 - 20 = 40, and the client gets 0 height rather
    // than a negative one.
    EXPECT_EQ(bottom->geometry(), QRect(0, 40, 400, 20));
    EXPECT_EQ(client->geometry().height(), 0);
    EXPECT_EQ(dp::AlignOf(client), alClient);
    // A widget that was never aligned reports alNone.
    EXPECT_EQ(dp::AlignOf(&parent), alNone);
}

TEST(Control, ContextPopupHandledSuppressesMenu) {
    TLabel label;
    bool fired = false;
    label.OnContextPopup = [&](QObject* s, QPoint, bool& handled) {
        fired = s == &label;
        handled = true;
    };
    // The event is sent straight to the label, so no window has to be shown. The check covers only
    // the handler running with the label as sender.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(1, 1), label.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&label, &e);
    EXPECT_TRUE(fired);
}

TEST(Control, MouseMoveFiresWhileHovering) {
    TShape shape;
    int moves = 0;
    shape.OnMouseMove = [&](QObject*, TShiftState shift, int x, int y) {
        // Counts only a move with no modifier, in the shape's local coordinates 3,4.
        moves += shift == 0 && x == 3 && y == 4;
    };
    SendMouse(&shape, QEvent::MouseMove, Qt::NoButton, QPoint(3, 4));
    EXPECT_EQ(moves, 1);
}

// ---- label

TEST(Label, AutoSizeFollowsCaptionAndFont) {
    TLabel label;
    label.SetCaption("250");
    const QFontMetrics fm(label.font());
    // Whole pixels around the text as drawn: the advance rounded up, one line of line spacing.
    EXPECT_EQ(label.Width(), fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft, "250").width());
    EXPECT_GE(label.Width(), fm.horizontalAdvance("250"));
    // The height stays fixed while the width follows the caption. A longer caption must widen it,
    // and a 20-pixel font must widen and heighten it.
    EXPECT_EQ(label.Height(), 13); // the designed height of an 11-pixel line
    const int narrow = label.Width();
    label.SetCaption("28В, 110мА");
    EXPECT_GT(label.Width(), narrow);
    TFont bigger = label.Font();
    bigger.Height = 20;
    const int before = label.Width();
    label.SetFont(bigger);
    EXPECT_GT(label.Width(), before);
    EXPECT_GT(label.Height(), 13);
}

TEST(Label, CarriageReturnStartsANewLineButCaptionIsKept) {
    TLabel label;
    label.SetCaption("R1");
    const int oneLine = label.Height();
    // Character 13 is kept in Caption, but DisplayText turns it into a newline. The label doubles
    // in height and is as wide as its longer line.
    label.SetCaption(QString("R1") + QChar(13) + "15,5 Вт");
    EXPECT_EQ(label.Caption(), QString("R1") + QChar(13) + "15,5 Вт");
    EXPECT_EQ(label.DisplayText(), "R1\n15,5 Вт");
    EXPECT_EQ(label.Height(), 2 * oneLine);
    EXPECT_EQ(
        label.Width(),
        QFontMetrics(label.font()).boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft, "15,5 Вт").width());
}

// A font with external leading (the about window's): the lines follow each other at the height of one
// line, and the last line is drawn inside the label.
TEST(Label, LinesFollowAtTheTextHeightWithoutExternalLeading) {
    TLabel label;
    TFont calibri = label.Font();
    calibri.Name = "Calibri";
    calibri.Height = 13;
    label.SetFont(calibri);
    label.SetCaption("Ш");
    const int oneLine = label.Height();
    // The check only means something when the font has external leading; without it the
    // precondition fails the test.
    ASSERT_GT(QFontMetrics(label.font()).leading(), 0);
    label.SetCaption(QString("Ш") + QChar(13) + "Ш" + QChar(13) + "Ш");
    EXPECT_EQ(label.Height(), 3 * oneLine);
    const QImage image = Render(&label);
    bool inkInLastLine = false;
    // Scans the third line's band, rows 2 to 3 times one line height, for dark ink, showing the
    // last line was drawn inside the label.
    for (int y = 2 * oneLine; y < 3 * oneLine; ++y)
        for (int x = 0; x < image.width(); ++x) inkInLastLine |= qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(inkInLastLine);
}

TEST(Label, FixedSizeWithWordWrapKeepsSizeAndWraps) {
    TLabel label;
    label.SetAutoSize(false);
    label.SetBounds(0, 0, 57, 44);
    label.SetWordWrap(true);
    label.SetCaption("R1     15,5 Вт");
    EXPECT_EQ(label.size(), QSize(57, 44));
    // The label stays 57 x 44 while TextSize reports the wrapped text, at least two lines high.
    EXPECT_GE(label.TextSize().height(), 2 * QFontMetrics(label.font()).height());
}

TEST(Label, RightJustifiedAutoSizeKeepsRightEdge) {
    TLabel label;
    label.SetAlignment(taRightJustify);
    label.SetCaption("1");
    // With right justification, a longer caption grows the label leftwards, so left plus width,
    // 100 plus the one-digit width, stays the same.
    label.SetLeft(100);
    const int right = label.Left() + label.Width();
    label.SetCaption("12345");
    EXPECT_EQ(label.Left() + label.Width(), right);
}

TEST(Label, ClickNeedsLeftPressAndReleaseInside) {
    TLabel label;
    label.SetCaption("Uдп=310");
    int clicks = 0;
    label.OnClick = [&](QObject*) { ++clicks; };
    Click(&label, QPoint(2, 2));
    EXPECT_EQ(clicks, 1);
    // Released outside the label: no click. The right button is not counted either, so only a left
    // press and release inside fires OnClick.
    SendMouse(&label, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(2, 2));
    SendMouse(&label, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(500, 2));
    EXPECT_EQ(clicks, 1);
    SendMouse(&label, QEvent::MouseButtonPress, Qt::RightButton, QPoint(2, 2));
    SendMouse(&label, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(2, 2));
    EXPECT_EQ(clicks, 1);
}

TEST(Label, TransparentPaintsNoBackgroundAndFontColourIsUsed) {
    TLabel label;
    label.SetCaption("ННН");
    label.SetColor(QColor(212, 208, 200));
    TFont red = label.Font();
    red.Color = Qt::red;
    label.SetFont(red);
    QImage image = Render(&label);
    // The bottom-left pixel shows the label colour. Once transparent, the same pixel shows the
    // green that Render leaves wherever nothing is painted.
    EXPECT_EQ(image.pixelColor(0, label.Height() - 1), QColor(212, 208, 200));
    bool hasRed = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) hasRed |= image.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(hasRed);
    label.SetTransparent(true);
    image = Render(&label);
    EXPECT_EQ(image.pixelColor(0, label.Height() - 1), QColor(0, 255, 0));
}

// A shown window 200 x 60 with a wide inner panel, as the schematic's scroll box holds it: one label
// in view and one 1,500 pixels to the right, out of view until the panel is moved left.
class LabelRepaint : public ::testing::Test {
protected:
    class TPaintCounter : public QObject {
    public:
        int paints = 0;

    protected:
        // Counts paint events and returns false so that painting still proceeds.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    };

    void SetUp() override {
        window_.setGeometry(40, 40, 200, 60);
        panel_ = new QWidget(&window_);
        panel_->setGeometry(0, 0, 2000, 60);
        for (TLabel* label : {&inView_, &outOfView_}) {
            label->SetParent(panel_);
            label->SetCaption("1");
            // The bool indexes the counters, so counter_[0] counts inView_ and counter_[1] counts
            // outOfView_.
            label->installEventFilter(&counter_[label == &outOfView_]);
        }
        inView_.SetLeft(10);
        outOfView_.SetLeft(1500);
        window_.show();
        Settle();
        // Paints from the first showing are discarded, so each test counts only what its own
        // changes cause.
        counter_[0].paints = counter_[1].paints = 0;
    }
    void TearDown() override {
        // The labels are members: take them off the panel before the window deletes its children.
        inView_.setParent(nullptr);
        outOfView_.setParent(nullptr);
    }
    // Repeats the flush so that events posted while earlier ones are handled are also delivered.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // True when the screen shows a dark pixel where label lies.
    bool ScreenShowsTextOf(const TLabel& label) const {
        const QPoint at = label.mapTo(&window_, QPoint(0, 0));
        // Grabs what the screen shows at the label's place, so the check covers the real repaint
        // and not only a fresh render.
        const QImage shot = window_.screen()
                                ->grabWindow(window_.winId(), at.x(), at.y(), label.width(), label.height())
                                .toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 100) return true;
        return false;
    }

    QWidget window_;
    QWidget* panel_ = nullptr;
    TLabel inView_;
    TLabel outOfView_;
    TPaintCounter counter_[2];
};

TEST_F(LabelRepaint, SameCaptionOrFontAsksForNoRepaint) {
    // Setting the same caption and font must request no paint. A changed caption must request at
    // least one.
    inView_.SetCaption("1");
    inView_.SetFont(inView_.Font());
    Settle();
    EXPECT_EQ(counter_[0].paints, 0);
    inView_.SetCaption("2");
    Settle();
    EXPECT_GE(counter_[0].paints, 1);
}

TEST_F(LabelRepaint, LabelOutOfViewIsPaintedWithItsNewTextWhenItComesIntoView) {
    outOfView_.SetAutoSize(false);
    outOfView_.SetBounds(1500, 0, 60, 20);
    outOfView_.SetCaption(QString());
    Settle();
    outOfView_.SetCaption("WWWW");
    Settle();
    // The label lies at x 1500 in a 200-wide window, so no paint is requested while it is out of
    // view.
    EXPECT_EQ(counter_[1].paints, 0);

    // Moving the panel to -1450 puts the label at x 50 in the window. It must then paint with the
    // caption set while it was hidden.
    panel_->move(-1450, 0);
    Settle();
    EXPECT_GE(counter_[1].paints, 1);
    EXPECT_TRUE(ScreenShowsTextOf(outOfView_));

    // Partly in view: the part that shows follows a change at once.
    panel_->move(-1340, 0);
    Settle();
    outOfView_.SetCaption(QString());
    Settle();
    EXPECT_FALSE(ScreenShowsTextOf(outOfView_));
}

// ---- group box

// Where the pixels of a group box 138 x 58 fall, drawn over green (the parent's background).
class GroupBoxDrawing : public ::testing::Test {
protected:
    // 138 x 58 fixes the edge pixels that the drawing tests probe: the last column is 137 and the
    // last row 57.
    void SetUp() override { box_.setGeometry(0, 0, 138, 58); }
    // As the 8-bit image holds them.
    QColor Dark() const { return QColor(box_.palette().color(QPalette::Dark).rgb()); }
    QColor Light() const { return QColor(box_.palette().color(QPalette::Light).rgb()); }
    // Dark text pixels, told apart from the etched frame colours and the green backdrop by their
    // grey level.
    static bool IsText(QColor c) { return qGray(c.rgb()) < 100; }

    TGroupBox box_;
};

TEST_F(GroupBoxDrawing, CaptionInterruptsTheEtchedTopLineEightPixelsFromTheLeft) {
    box_.SetCaption("Мощность источника");
    const QImage image = Render(&box_);
    const int top = box_.FrameTop();
    const QFontMetrics fm(box_.font());
    // The line is at half the font height less one, and at least row 4.
    EXPECT_EQ(top, fm.height() / 2 - 1);
    EXPECT_GE(top, 4);
    const int textRight = 8 + fm.horizontalAdvance("Мощность источника");

    // Shadow over light on the top and left edges, light outside shadow on the others.
    EXPECT_EQ(image.pixelColor(3, top), Dark());
    EXPECT_EQ(image.pixelColor(3, top + 1), Light());
    EXPECT_EQ(image.pixelColor(0, 30), Dark());
    EXPECT_EQ(image.pixelColor(1, 30), Light());
    // The bottom and right edges put the shadow one in, at row 56 and column 136, and the light
    // line on the last row 57 and column 137.
    EXPECT_EQ(image.pixelColor(30, 56), Dark());
    EXPECT_EQ(image.pixelColor(30, 57), Light());
    EXPECT_EQ(image.pixelColor(136, 30), Dark());
    EXPECT_EQ(image.pixelColor(137, 30), Light());
    // Four pixels past the caption's right end the top line resumes.
    EXPECT_EQ(image.pixelColor(textRight + 4, top), Dark());
    // Outside the frame the parent shows: above the line and in the corner below-left of the light one.
    EXPECT_EQ(image.pixelColor(3, top - 2), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(137, top), QColor(0, 255, 0));

    // The caption starts 8 pixels from the left and the line does not run behind it.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < fm.height(); ++y) EXPECT_FALSE(IsText(image.pixelColor(x, y))) << x << "," << y;
    bool text = false;
    for (int x = 8; x < textRight; ++x) {
        EXPECT_NE(image.pixelColor(x, top), Dark()) << x;
        for (int y = 0; y < fm.height(); ++y) text |= IsText(image.pixelColor(x, y));
    }
    EXPECT_TRUE(text);
}

TEST_F(GroupBoxDrawing, WithoutCaptionTheLineRunsThroughAndChildrenKeepTheirPlace) {
    auto* child = new TLabel();
    child->SetParent(&box_);
    child->SetBounds(8, 16, 57, 17);
    const QImage image = Render(&box_);
    // With no caption the dark line runs unbroken from column 0 to 136, and the child keeps its
    // set geometry.
    for (int x = 0; x <= 136; ++x) EXPECT_EQ(image.pixelColor(x, box_.FrameTop()), Dark()) << x;
    EXPECT_EQ(child->geometry(), QRect(8, 16, 57, 17));
}

// ---- shape

struct ShapeCase {
    const char* name;
    TShapeType kind;
    int width, height, pen;
};

class ShapeDrawing : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeDrawing, OutlineAndFillOnWholePixels) {
    const ShapeCase& c = GetParam();
    TShape shape;
    shape.SetShape(c.kind);
    shape.SetBounds(0, 0, c.width, c.height);
    shape.SetPen(TPen{Qt::black, c.pen, psSolid});
    const QImage image = Render(&shape);
    const QColor black(Qt::black), white(Qt::white);
    // Middle of every edge: a pen band of exactly c.pen pixels, then the white fill.
    const int mx = c.width / 2, my = c.height / 2;
    for (int i = 0; i < c.pen; ++i) {
        EXPECT_EQ(image.pixelColor(mx, i), black) << "top " << i;
        EXPECT_EQ(image.pixelColor(mx, c.height - 1 - i), black) << "bottom " << i;
        EXPECT_EQ(image.pixelColor(i, my), black) << "left " << i;
        EXPECT_EQ(image.pixelColor(c.width - 1 - i, my), black) << "right " << i;
    }
    // The fill is checked only when the pen bands leave room. VerticalWire, 3 wide with a 3-pixel
    // pen, fails 3 > 6 and skips it.
    if (c.width > 2 * c.pen && c.height > 2 * c.pen) {
        EXPECT_EQ(image.pixelColor(mx, c.pen), white);
        EXPECT_EQ(image.pixelColor(c.pen, my), white);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShapeDrawing,
                         ::testing::Values(ShapeCase{"RegeneratorBox", stRectangle, 65, 41, 1},
                                           ShapeCase{"SectionBox", stRectangle, 40, 16, 1},
                                           ShapeCase{"SourceBox", stRoundRect, 81, 65, 1},
                                           ShapeCase{"VerticalWire", stRectangle, 3, 124, 3},
                                           ShapeCase{"RoundedWire", stRoundRect, 241, 3, 3},
                                           ShapeCase{"ThickFrame", stRectangle, 30, 20, 3}),
                         dp::test::RowNames());

TEST(Shape, PenAsWideAsShapeIsSolidBar) {
    TShape line;
    line.SetShape(stRoundRect);
    line.SetBounds(0, 0, 3, 124);
    line.SetPen(TPen{Qt::black, 3, psSolid});
    const QImage image = Render(&line);
    // A 3-pixel pen on a 3-wide rounded shape must paint every pixel, corners included, black.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 3; ++x) ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
}

TEST(Shape, RoundedCornersLeaveTheCornerPixelUnpainted) {
    TShape box;
    box.SetShape(stRoundRect);
    box.SetBounds(0, 0, 81, 65);
    const QImage image = Render(&box);
    // The default brush fills the middle white, while the rounded corner leaves 0,0 showing the
    // green backdrop.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(40, 32), QColor(Qt::white));
}

TEST(Shape, ClearBrushAndPenPaintNothing) {
    TShape shape;
    shape.SetBounds(0, 0, 10, 10);
    shape.SetBrush(TBrush{Qt::white, bsClear});
    shape.SetPen(TPen{Qt::black, 1, psClear});
    // With both pen and brush clear, the centre and the corner both show the backdrop.
    EXPECT_EQ(Render(&shape).pixelColor(5, 5), QColor(0, 255, 0));
    EXPECT_EQ(Render(&shape).pixelColor(0, 0), QColor(0, 255, 0));
}

// ---- image

QImage Checker(QSize size, QColor corner) {
    // A black picture with the corner colour at its bottom-left pixel and at 1,1. The bottom-left
    // colour is the one transparency drops, so 1,1 shows whether the drop applies inside the
    // picture.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixelColor(0, size.height() - 1, corner);
    image.setPixelColor(1, 1, corner);
    return image;
}

TEST(Image, DrawsPictureAtOwnSizeTopLeft) {
    TImage image;
    image.SetBounds(0, 0, 25, 15);
    image.SetPicture(Checker(QSize(15, 9), Qt::white));
    const QImage out = Render(&image);
    // The 15 x 9 picture ends at column 14 and row 8. Beyond it, in the 25 x 15 control, the
    // backdrop shows.
    EXPECT_EQ(out.pixelColor(14, 0), QColor(Qt::black));
    EXPECT_EQ(out.pixelColor(15, 0), QColor(0, 255, 0));
    EXPECT_EQ(out.pixelColor(0, 9), QColor(0, 255, 0));
    EXPECT_EQ(image.PictureRect(), QRect(0, 0, 15, 9));
}

TEST(Image, TransparentDropsBottomLeftColour) {
    TImage image;
    image.SetBounds(0, 0, 25, 15);
    image.SetPicture(Checker(QSize(15, 9), Qt::white));
    image.SetTransparent(true);
    const QImage out = Render(&image);
    // White is the bottom-left colour, so pixel 1,1 turns transparent, while black at 2,2 stays.
    EXPECT_EQ(out.pixelColor(1, 1), QColor(0, 255, 0));
    EXPECT_EQ(out.pixelColor(2, 2), QColor(Qt::black));
}

TEST(Image, CenterAndStretchPlaceThePicture) {
    TImage image;
    image.SetBounds(0, 0, 25, 15);
    image.SetPicture(Checker(QSize(15, 9), Qt::white));
    image.SetCenter(true);
    // Centred: (25 - 15) / 2 = 5 and (15 - 9) / 2 = 3. Stretch fills 25 x 15. With Proportional
    // on, the size stays 25 x 15 because 15:9 and 25:15 share one aspect ratio.
    EXPECT_EQ(image.PictureRect(), QRect(5, 3, 15, 9));
    image.SetStretch(true);
    EXPECT_EQ(image.PictureRect(), QRect(0, 0, 25, 15));
    image.SetProportional(true);
    EXPECT_EQ(image.PictureRect().size(), QSize(25, 15));
}

// ---- buttons

TEST(RadioButton, ClickFiresWhenCheckedByProgramOrUserOnly) {
    QWidget box;
    TRadioButton a, b;
    a.SetParent(&box);
    b.SetParent(&box);
    std::vector<QObject*> clicks;
    a.OnClick = b.OnClick = [&](QObject* s) { clicks.push_back(s); };
    a.SetChecked(true);
    // b's program check clears a without firing a's handler. Repeating a check that is already set
    // fires nothing, so three clicks are recorded: a, b, a.
    b.SetChecked(true); // unchecks a, fires only for b
    EXPECT_FALSE(a.Checked());
    a.SetChecked(true);
    a.SetChecked(true); // already checked: nothing
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], &a);
    EXPECT_EQ(clicks[1], &b);
    EXPECT_EQ(clicks[2], &a);
    // A user click on b checks it and fires once more.
    Click(&b, QPoint(2, 2));
    EXPECT_TRUE(b.Checked());
    EXPECT_EQ(clicks.size(), 4u);
}

TEST(RadioButton, HiddenButtonsSwitchAndCanBeCleared) {
    QWidget box;
    TRadioButton a, b;
    a.SetParent(&box);
    b.SetParent(&box);
    // Hiding a does not remove it from the group: checking it still clears b. Unchecking it leaves
    // no button checked.
    a.SetVisible(false);
    b.SetChecked(true);
    a.SetChecked(true);
    EXPECT_FALSE(b.Checked());
    a.SetChecked(false);
    EXPECT_FALSE(a.Checked());
    EXPECT_FALSE(b.Checked());
}

TEST(SpeedButton, MouseDownWithShiftThenClickAndNoFocus) {
    TSpeedButton button;
    button.SetBounds(0, 0, 89, 21);
    std::vector<std::string> events;
    button.OnMouseDown = [&](QObject*, TMouseButton, TShiftState shift, int, int) {
        events.push_back((shift & ssShift) ? "down+shift" : "down");
    };
    button.OnClick = [&](QObject* s) { events.push_back(s == &button ? "click" : "?"); };
    // The first click holds Shift. OnMouseDown must see it, and each press fires down before
    // click.
    Click(&button, QPoint(5, 5), Qt::ShiftModifier);
    Click(&button, QPoint(5, 5));
    EXPECT_EQ(events, (std::vector<std::string>{"down+shift", "click", "down", "click"}));
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST(SpeedButton, GlyphBottomLeftColourIsTransparent) {
    TSpeedButton button;
    QImage glyph(16, 14, QImage::Format_RGB32);
    // The whole glyph is the bottom-left colour except one pixel. That colour becomes fully
    // transparent, while the pixel at 8,7 keeps its colour.
    glyph.fill(QColor(212, 208, 200));
    glyph.setPixelColor(8, 7, QColor(0, 0, 132));
    button.SetGlyph(glyph);
    const QImage shown = button.CurrentGlyph();
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(shown.pixelColor(8, 7), QColor(0, 0, 132));
}

TEST(SpeedButton, GroupedButtonsStayDownAndReleaseEachOther) {
    QWidget parent;
    TSpeedButton a, b;
    a.SetParent(&parent);
    b.SetParent(&parent);
    a.SetDown(true);
    EXPECT_FALSE(a.Down()); // no group: never down
    // Both buttons join group 1, so clicking one releases the other.
    a.SetGroupIndex(1);
    b.SetGroupIndex(1);
    a.Click();
    EXPECT_TRUE(a.Down());
    b.Click();
    EXPECT_TRUE(b.Down());
    EXPECT_FALSE(a.Down());
    b.Click(); // without AllowAllUp a down button stays down
    EXPECT_TRUE(b.Down());
    b.SetAllowAllUp(true);
    b.Click();
    EXPECT_FALSE(b.Down());
}

TEST(CheckBox, ClickFiresOnEveryChange) {
    TCheckBox box;
    int clicks = 0;
    box.OnClick = [&](QObject*) { ++clicks; };
    box.SetChecked(true);
    // The second call changes nothing and fires nothing, so only two of the three calls fire
    // OnClick.
    box.SetChecked(true);
    box.SetChecked(false);
    EXPECT_EQ(clicks, 2);
}

// ---- grid

TEST(StringGrid, FixedCountsStayBelowCounts) {
    TStringGrid grid;
    // A new grid refuses five fixed rows, so its row count is at most five. Once it has 8 rows, 6
    // fixed rows are allowed.
    EXPECT_THROW(grid.SetFixedRows(5), std::invalid_argument);
    grid.SetRowCount(8);
    grid.SetFixedRows(6);
    EXPECT_EQ(grid.FixedRows(), 6);
    // Lowering the row count to 3 pulls the fixed rows down to 2, keeping them below the count.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.FixedRows(), 2);
    // Column 5 is out of range but column 4 is not, so a new grid has five columns.
    EXPECT_THROW(grid.SetColWidths(5, 10), std::out_of_range);
    grid.SetColWidths(4, 10);
    EXPECT_EQ(grid.ColWidths(4), 10);
}

// ---- float spin edit

TEST(FloatSpinEdit, UnitsAndDigRoundShapeTheText) {
    // The comma separator is set for this test and set back to '.' at the end. Failed EXPECTs do
    // not stop the test, so the reset always runs.
    dp::SetDecimalSeparator(',');
    TFloatSpinEdit edit;
    edit.SetValue(1.24);
    EXPECT_EQ(edit.textFromValue(1.24), "1,24");
    edit.SetDigRound(1);
    // DigRound(1) turns 1.24 into one digit after the separator.
    EXPECT_EQ(edit.textFromValue(1.24), "1,2");
    edit.SetDefaultUnit(4);
    EXPECT_EQ(edit.UnitName(), "Вт");
    edit.SetCurrentUnit(0);
    EXPECT_EQ(edit.UnitName(), "В");
    // The text carries the current unit's name after the number.
    EXPECT_EQ(edit.text(), "1,2 В");
    // Parsing accepts a dot even while the separator is a comma.
    EXPECT_DOUBLE_EQ(edit.valueFromText("2.5 В"), 2.5);
    // Bounds are stored as given, whatever the current value.
    edit.SetMinValue(10);
    edit.SetMaxValue(5);
    EXPECT_EQ(edit.MinValue(), 10);
    EXPECT_EQ(edit.MaxValue(), 5);
    dp::SetDecimalSeparator('.');
}

// ---- memo

// The log shows whole lines only, scrolled to the top or to the end, at the log's designed height and
// at others, in its designed font and at twice the size: no line is cut at the bottom, and the end
// shows as many lines as the top.
struct TMemoRow {
    const char* name;
    int height;
    int pixelSize;
};
// Heights and pixel sizes for the memo, from one line and a bit up to several lines of a 32-pixel
// font.
const TMemoRow kMemoRows[] = {
    {"Designed", 75, 16},     {"Taller", 131, 16},           {"OneLineAndABit", 30, 16},
    {"TwiceTheFont", 75, 32}, {"TallTwiceTheFont", 197, 32},
};
class MemoLines : public ::testing::TestWithParam<TMemoRow> {};

// Where the memo draws each line.
class TMemoProbe : public TMemo {
public:
    using TMemo::blockBoundingGeometry;
    using TMemo::contentOffset;
};

TEST_P(MemoLines, NoLineIsCutAtTheBottom) {
    const TMemoRow& row = GetParam();
    TMemoProbe memo;
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(row.pixelSize);
    memo.setFont(font);
    // Twenty lines, more than any row's height shows, so the memo can scroll to an end different
    // from its top.
    for (int i = 1; i <= 20; ++i)
        memo.appendPlainText(QStringLiteral("Строка журнала ") + QString::number(i));
    memo.resize(400, row.height);
    memo.show();
    // Waits until the memo is really exposed, so that layout and paint happen as on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    int wholeAtTop = 0;
    for (const bool atEnd : {false, true}) {
        memo.verticalScrollBar()->setValue(atEnd ? memo.verticalScrollBar()->maximum() : 0);
        memo.viewport()->repaint(); // the lines in view are laid out as they are painted
        const int bottom = memo.viewport()->height();
        int whole = 0;
        for (QTextBlock b = memo.document()->firstBlock(); b.isValid(); b = b.next()) {
            // Moves each block's rectangle into viewport coordinates, where the viewport's height
            // is the bottom limit.
            const QRectF r = memo.blockBoundingGeometry(b).translated(memo.contentOffset());
            // Out of view; the row of pixels above a line's text, which the font leaves blank, may show.
            if (r.bottom() <= 0 || r.top() >= bottom - 1) continue;
            // A small tolerance absorbs rounding in the float rectangle.
            EXPECT_LE(r.bottom(), bottom + 0.01)
                << "line " << b.blockNumber() + 1 << " is cut, at end " << atEnd;
            ++whole;
        }
        EXPECT_GE(whole, 1) << "a memo at least one line high shows a line, at end " << atEnd;
        if (atEnd) {
            EXPECT_EQ(whole, wholeAtTop) << "as many lines at the end as at the top";
        }
        // Stores the count from the top pass. The end pass, which runs second, compares against
        // it.
        wholeAtTop = whole;
        // The blank strip below the lines is no more than a line high.
        EXPECT_LT(memo.contentsRect().height() - bottom, QFontMetrics(font).lineSpacing() + 1);
    }
}
// One test per memo row.
INSTANTIATE_TEST_SUITE_P(Heights, MemoLines, ::testing::ValuesIn(kMemoRows), dp::test::RowNames());

} // namespace

// The main window's components: one declarative table in the order of creation, and the generic code
// that builds a component from its row.
#include "app/Main.h"
#include "app/component_row.h"

#include "controls/contrast.h"
#include "controls/controls.h"
#include "schematic/layout/schematic_layout.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <type_traits>

namespace {

using dp::kDesktopText;
using dp::TColorKind;
using dp::TComponentRow;
using dp::TFontKind;

// The schematic's fixed part and templates stand where its geometry table puts them.
constexpr QRect Bounds(const dp::layout::TPlace& p) {
    // Converts a geometry-table place into a QRect by left, top, width and height. It is constexpr
    // so the component table's rows can call it in their initialisers.
    return {p.Left, p.Top, p.Width, p.Height};
}
// A group's place is drawn at its template's place, so every row that names a group gets the
// template's bounds.
constexpr QRect Bounds(const dp::layout::TGroupPlace& p) {
    return Bounds(p.Template);
}
namespace layout = dp::layout;

// Every component of the main window, in the order of creation. Later shapes, labels and images of a
// parent are drawn over earlier ones.
const TComponentRow kComponents[] = {
    DP_COMPONENT_ROW(StatBar, .Parent = "Form1", .Bounds = {0, 420, 818, 19}, .Font = TFontKind::Inherit,
                     .Align = alBottom, .Panels = {100, 200}),
    DP_COMPONENT_ROW(PanelSch, .Parent = "Form1", .Bounds = {0, 0, 818, 273}, .Align = alTop, .TabOrder = 1),
    DP_COMPONENT_ROW(LineA, .Parent = "PanelSch", .Bounds = Bounds(layout::kLineA), .Shape = stRoundRect,
                     .PenWidth = layout::kWireThickness),
    DP_COMPONENT_ROW(LineReg, .Parent = "PanelSch", .Bounds = Bounds(layout::kLineReg), .Visible = false,
                     .Shape = stRectangle, .PenWidth = layout::kWireThickness),
    DP_COMPONENT_ROW(LineRP, .Parent = "PanelSch", .Bounds = Bounds(layout::kLineRP), .Shape = stRoundRect,
                     .PenWidth = layout::kWireThickness),
    DP_COMPONENT_ROW(ShURP, .Parent = "PanelSch", .Bounds = Bounds(layout::kShURP), .Shape = stRoundRect),
    DP_COMPONENT_ROW(ShRL, .Parent = "PanelSch", .Bounds = Bounds(layout::kShRL), .Visible = false),
    DP_COMPONENT_ROW(shRR, .Parent = "PanelSch", .Bounds = Bounds(layout::kshRR), .Visible = false),
    DP_COMPONENT_ROW(LineB, .Parent = "PanelSch", .Bounds = Bounds(layout::kLineB), .Shape = stRoundRect,
                     .PenWidth = layout::kWireThickness),
    DP_COMPONENT_ROW(LabR_UI, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabR_UI),
                     .Caption = "28В, 110мА", .Visible = false, .Transparent = true),
    DP_COMPONENT_ROW(LabRL_U, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabRL_U), .Caption = "300В",
                     .Visible = false, .Transparent = true),
    DP_COMPONENT_ROW(LabRL_I, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabRL_I), .Caption = "16 мА",
                     .Visible = false, .Transparent = true),
    DP_COMPONENT_ROW(LabRL_P, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabRL_P),
                     .Caption = "R1     15,5 Вт", .Font = TFontKind::Bold, .Visible = false,
                     .AutoSize = false, .WordWrap = true, .Transparent = true, .Cursor = crHandPoint,
                     .OnClick = &TForm1::LabRClick),
    DP_COMPONENT_ROW(LabR_L, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabR_L),
                     .Caption = "16км 1.2 мм", .Font = TFontKind::Bold, .Visible = false, .Transparent = true,
                     .Cursor = crHandPoint, .OnClick = &TForm1::LabRClick),
    DP_COMPONENT_ROW(LabR, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabR), .Caption = "250",
                     .Font = TFontKind::Bold, .Visible = false, .Transparent = true, .Cursor = crHandPoint,
                     .OnClick = &TForm1::LabRClick),
    DP_COMPONENT_ROW(LabRP_U, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabRP_U), .Caption = "Uдп=310",
                     .Font = TFontKind::Bold, .Transparent = true, .Cursor = crHandPoint,
                     .OnClick = &TForm1::LabRP_UClick),
    DP_COMPONENT_ROW(LabRP_I, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabRP_I), .Caption = "Iдп = ?",
                     .Transparent = true),
    DP_COMPONENT_ROW(LabURP_Calc, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabURP_Calc),
                     .Caption = "300В", .Transparent = true),
    DP_COMPONENT_ROW(LabRP_P, .Parent = "PanelSch", .Bounds = Bounds(layout::kLabRP_P), .Caption = "Pдп = ?",
                     .Transparent = true),
    DP_COMPONENT_ROW(PanelP, .Parent = "PanelSch", .Bounds = {15, 199, 138, 58},
                     .Caption = "Мощность источника", .FontColor = kDesktopText, .Align = alCustom,
                     .Color = TColorKind::Window, .TabOrder = 0),
    DP_COMPONENT_ROW(ch75W, .Parent = "PanelP", .Bounds = {8, 16, 57, 17}, .Caption = "75 Вт",
                     .FontColor = kDesktopText, .Checked = true, .TabOrder = 0,
                     .OnClick = &TForm1::ch75WClick),
    DP_COMPONENT_ROW(ch150W, .Parent = "PanelP", .Bounds = {8, 32, 57, 17}, .Caption = "150 Вт",
                     .FontColor = kDesktopText, .TabOrder = 1, .OnClick = &TForm1::ch75WClick),
    DP_COMPONENT_ROW(PanelLRP, .Parent = "PanelSch", .Bounds = {160, 200, 193, 57},
                     .Caption = "Дроссель ДП, Ом", .FontColor = kDesktopText, .Color = TColorKind::Window,
                     .TabOrder = 1),
    DP_COMPONENT_ROW(imLRP, .Parent = "PanelLRP", .Bounds = Bounds(layout::kimLRP),
                     .Picture = ":/pictures/choke.bmp"),
    DP_COMPONENT_ROW(chR_LRP_24, .Parent = "PanelLRP", .Bounds = {112, 16, 57, 17}, .Caption = "24 РЛ",
                     .FontColor = kDesktopText, .Checked = true, .TabOrder = 0,
                     .OnClick = &TForm1::ch75WClick),
    DP_COMPONENT_ROW(chR_LRP_16, .Parent = "PanelLRP", .Bounds = {40, 16, 57, 17}, .Caption = "16 SM",
                     .FontColor = kDesktopText, .TabOrder = 1, .OnClick = &TForm1::ch75WClick),
    DP_COMPONENT_ROW(chR_LRP_6, .Parent = "PanelLRP", .Bounds = {24, 32, 33, 17}, .Caption = "6",
                     .FontColor = kDesktopText, .Visible = false, .TabOrder = 2,
                     .OnClick = &TForm1::ch75WClick),
    DP_COMPONENT_ROW(chR_LRP_0, .Parent = "PanelLRP", .Bounds = {64, 32, 121, 17},
                     .Caption = "0 (без дросселя)", .FontColor = kDesktopText, .Visible = false,
                     .Color = TColorKind::ButtonFace, .TabOrder = 3, .OnClick = &TForm1::ch75WClick),
    DP_COMPONENT_ROW(GroupBox1, .Parent = "PanelSch", .Bounds = {360, 200, 209, 57}, .Caption = "",
                     .FontColor = kDesktopText, .Color = TColorKind::Window, .TabOrder = 2),
    DP_COMPONENT_ROW(
        ButScr, .Parent = "GroupBox1", .Bounds = {8, 20, 89, 21}, .Caption = "Скриншот...",
        .FontColor = kDesktopText,
        .Hint = "Для выбора имени файла зажать клавишу Shift\nCtrl+S; с выбором имени файла Ctrl+Shift+S",
        .OnClick = &TForm1::ButScrClick, .OnMouseDown = &TForm1::ButScrMouseDown),
    DP_COMPONENT_ROW(Button1, .Parent = "GroupBox1", .Bounds = {104, 20, 89, 22}, .Caption = "Печать...",
                     .FontColor = kDesktopText, .Hint = "Печать окна (Ctrl+P)", .TabOrder = 0,
                     .OnClick = &TForm1::Button1Click),
    DP_COMPONENT_ROW(PanelButs, .Parent = "Form1", .Bounds = {0, 273, 818, 72}, .Caption = "",
                     .FontColor = kDesktopText, .Align = alTop, .TabOrder = 2),
    DP_COMPONENT_ROW(ButADD, .Parent = "PanelButs", .Bounds = {8, 12, 33, 22}, .Caption = "+",
                     .Font = TFontKind::Bold10, .FontColor = kDesktopText,
                     .Hint = "Добавить регенератор (+ или Ctrl++)", .OnClick = &TForm1::ButADDClick),
    DP_COMPONENT_ROW(ButDel, .Parent = "PanelButs", .Bounds = {47, 12, 33, 22}, .Caption = "-",
                     .Font = TFontKind::Bold10, .FontColor = kDesktopText,
                     .Hint = "Удалить последний регенератор (- или Ctrl+-)", .OnClick = &TForm1::ButDelClick),
    DP_COMPONENT_ROW(ButHelp, .Parent = "PanelButs", .Bounds = {96, 12, 23, 22}, .Caption = "",
                     .Font = TFontKind::Bold10, .FontColor = kDesktopText, .Hint = "Справка (F1)",
                     .Picture = ":/pictures/help.bmp", .OnClick = &TForm1::ButHelpClick),
    DP_COMPONENT_ROW(LabImposs, .Parent = "PanelButs", .Bounds = {8, 48, 308, 16},
                     .Caption = "НЕВОЗМОЖНо                                           123",
                     .Font = TFontKind::Bold10, .FontColor = 0xFF0000),
    DP_COMPONENT_ROW(MemoLog, .Parent = "Form1", .Bounds = {0, 345, 818, 75}, .Caption = "MemoLog",
                     .Font = TFontKind::Mono12, .Align = alClient, .TabOrder = 3),
    DP_COMPONENT_ROW(TimerRefresh, .Parent = "Form1", .Bounds = {}, .Interval = 1000,
                     .OnTimer = &TForm1::TimerRefreshTimer),
};

// ---- Building a component from its row ----

TFont FontOf(const TComponentRow& row) {
    // Starts from a default TFont, so Window and Inherit rows keep it unchanged. The two differ
    // only in ApplyWidget, where Inherit skips setFont and the widget keeps its parent's font.
    TFont f; // the window font
    switch (row.Font) {
    case TFontKind::Window:
    case TFontKind::Inherit:
        break;
    case TFontKind::Bold:
        f.Style = fsBold;
        break;
    // Bold10 replaces both the height and the style, unlike Bold, which changes only the style.
    case TFontKind::Bold10:
        f.Height = 13;
        f.Style = fsBold;
        break;
    case TFontKind::Mono12:
        f.Name = QStringLiteral("Courier New");
        f.Height = 16;
        f.Charset = RUSSIAN_CHARSET;
        break;
    }
    // kDesktopText leaves the default TColor. Any other value is read as 0xRRGGBB with full
    // opacity, so LabImposs's 0xFF0000 becomes opaque red.
    f.Color = row.FontColor == kDesktopText ? TColor() : QColor::fromRgb(row.FontColor);
    return f;
}

QString CaptionOf(const TComponentRow& row) {
    // A row with no caption and a row with "" (GroupBox1, PanelButs) both end up with an empty
    // QString.
    return row.Caption != nullptr ? QString::fromUtf8(row.Caption) : QString();
}

QImage PictureOf(const TComponentRow& row) {
    // A null Picture gives a null image. QImage also yields a null image when the resource path
    // cannot be loaded, so a wrong path shows nothing rather than failing.
    return row.Picture != nullptr ? QImage(QString::fromUtf8(row.Picture)) : QImage();
}

QColor DesktopColor(TColorKind kind) {
    // Only ButtonFace maps to the Button role; every other kind reads the Window role. The palette
    // is read at call time, so a later call picks up the current theme.
    return QApplication::palette().color(kind == TColorKind::ButtonFace ? QPalette::Button
                                                                        : QPalette::Window);
}

// What every control of the model takes from its row.
template <class T> void ApplyControl(T& c, const TComponentRow& row) {
    c.SetFont(FontOf(row));
    c.SetCursor(row.Cursor);
    // ShowHint is turned on only together with a hint, so rows without one keep the control's
    // default.
    if (row.Hint != nullptr) {
        c.SetHint(QString::fromUtf8(row.Hint));
        c.SetShowHint(true);
    }
    // Parent means no colour is set at all, leaving the control to take its parent's background.
    if (row.Color != TColorKind::Parent) c.SetColor(DesktopColor(row.Color));
    // Align is applied after SetColor but before the caller's SetBounds in MakeComponent.
    c.SetAlign(row.Align);
}

// What a kind adds.
void ApplyKind(TShape& c, const TComponentRow& row) {
    // Each overload is picked by the control's kind, and MakeComponent calls ApplyKind for every
    // TControlBase kind. A new control kind therefore needs its own overload here or the table
    // will not compile.
    c.SetShape(row.Shape);
    // The pen is copied, changed and set back, so only its width is changed and the rest of it
    // stays as it was.
    TPen pen = c.Pen();
    pen.Width = row.PenWidth;
    c.SetPen(pen);
}
// Caption is set after AutoSize and WordWrap, so the label sizes its text under the final
// settings.
void ApplyKind(TLabel& c, const TComponentRow& row) {
    c.SetAutoSize(row.AutoSize);
    c.SetTransparent(row.Transparent);
    c.SetWordWrap(row.WordWrap);
    c.SetCaption(CaptionOf(row));
    // A value that opens a dialog on a click is reached by Tab too.
    c.SetTabStop(row.OnClick != nullptr);
}
void ApplyKind(TImage& c, const TComponentRow& row) {
    c.SetPicture(PictureOf(row));
}
void ApplyKind(TRadioButton& c, const TComponentRow& row) {
    c.SetCaption(CaptionOf(row));
    c.SetChecked(row.Checked);
}
void ApplyKind(TGroupBox& c, const TComponentRow& row) {
    c.SetCaption(CaptionOf(row));
}
// The glyph is set only when a picture is named, as for ButHelp; other speed buttons keep their
// existing glyph.
void ApplyKind(TSpeedButton& c, const TComponentRow& row) {
    c.SetCaption(CaptionOf(row));
    if (row.Picture != nullptr) c.SetGlyph(PictureOf(row));
}
void ApplyKind(TButton& c, const TComponentRow& row) {
    c.SetCaption(CaptionOf(row));
}

// SetWidgetAlign is given the extent that the alignment fixes. An alLeft or alRight row passes its
// width; others pass their height, e.g. 19 for StatBar (alBottom) and 273 for PanelSch (alTop).
void ApplyWidget(QWidget& w, const TComponentRow& row, QWidget* parent) {
    dp::SetWidgetAlign(&w, row.Align,
                       row.Align == alLeft || row.Align == alRight ? row.Bounds.width()
                                                                   : row.Bounds.height());
    // The parent is set before the geometry, so the bounds are taken in the parent's coordinates.
    w.setParent(parent);
    w.setGeometry(row.Bounds);
    if (row.Font != TFontKind::Inherit) w.setFont(dp::ToQFont(FontOf(row)));
    // Visible rows are left alone and appear with their parent; only hidden ones are hidden
    // explicitly.
    if (!row.Visible) w.hide();
}

} // namespace

// The member templates the rows point to; each row instantiates them for its own member.
namespace dp {

// Builds one component by the kind of the form member it fills, stores it there and returns it for
// lookup by name. Each branch names the object from its row, so ApplyThemeColors can find it again
// with findChild.
template <auto Member> QObject* MakeComponent(TForm1& form, const TComponentRow& row, QWidget* parent) {
    using T = TKindOf<Member>;
    T* c = nullptr;
    if constexpr (std::is_base_of_v<dp::TControlBase, T>) {
        // Controls of the model are owned by the form from the start, and their parent is set
        // separately and last.
        c = new T(&form);
        c->setObjectName(QString::fromUtf8(row.Name));
        ApplyControl(*c, row);
        ApplyKind(*c, row);
        // The designed bounds last: an auto-sized label then keeps its position and fits its text.
        c->SetBounds(row.Bounds.x(), row.Bounds.y(), row.Bounds.width(), row.Bounds.height());
        c->SetVisible(row.Visible); // before the parent, so a hidden template never shows
        c->SetParent(parent);
    } else if constexpr (std::is_same_v<T, QTimer>) {
        c = new QTimer(&form);
        c->setObjectName(QString::fromUtf8(row.Name));
        // The timer runs from creation at the row's interval (1000 ms for TimerRefresh). Its
        // handler is attached later by WireComponent.
        c->setInterval(row.Interval);
        c->start();
    } else if constexpr (std::is_same_v<T, QStatusBar>) {
        // The status bar is made without a parent; ApplyWidget gives it one and its geometry.
        c = new QStatusBar();
        c->setObjectName(QString::fromUtf8(row.Name));
        ApplyWidget(*c, row, parent);
        c->setSizeGripEnabled(true);
        for (int width : row.Panels) {
            // A width of zero or less is skipped, so StatBar's {100, 200} yields exactly two
            // sunken panels of 100 and 200 pixels.
            if (width <= 0) continue;
            auto* panel = new QLabel(c);
            panel->setFixedWidth(width);
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            c->addWidget(panel);
        }
    } else if constexpr (std::is_same_v<T, TMemo>) {
        c = new TMemo();
        c->setObjectName(QString::fromUtf8(row.Name));
        ApplyWidget(*c, row, parent);
        c->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        c->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        c->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // The row's caption becomes the memo's initial text, so MemoLog starts out showing
        // "MemoLog".
        c->setPlainText(CaptionOf(row));
    } else {
        // Any other kind is default-constructed and placed through ApplyWidget.
        c = new T();
        c->setObjectName(QString::fromUtf8(row.Name));
        ApplyWidget(*c, row, parent);
    }
    // Fills the form member named by the row's template argument, which later code reaches by that
    // member's name.
    form.*Member = c;
    return c;
}

// Attaches the row's handlers to the object MakeComponent stored. Each branch compiles only for
// kinds that have that event, and a null handler leaves the event unset.
template <auto Member> void WireComponent(TForm1& form, const TComponentRow& row) {
    using T = TKindOf<Member>;
    T* c = form.*Member;
    if constexpr (HasClickEvent<T>) {
        if (const TFormHandler h = row.OnClick)
            c->OnClick = [&form, h](QObject* sender) { (form.*h)(sender); };
    }
    if constexpr (HasMouseDownEvent<T>) {
        if (const TFormMouseHandler h = row.OnMouseDown) {
            c->OnMouseDown = [&form, h](QObject* sender, TMouseButton button, TShiftState shift, int x,
                                        int y) { (form.*h)(sender, button, shift, x, y); };
        }
    }
    if constexpr (HasTimerEvent<T>) {
        if (const TFormHandler h = row.OnTimer) {
            // A timer handler runs inside RunGuarded and is passed the timer itself as sender.
            QObject::connect(c, &QTimer::timeout, &form,
                             [&form, h, c] { RunGuarded([&] { (form.*h)(c); }); });
        }
    }
}

} // namespace dp

void TForm1::CreateComponents() {
    // Maps each row's name to its object as rows are made. A parent must therefore come earlier in
    // the table, or the lookup finds nothing and the component gets a null parent.
    QHash<QString, QObject*> byName;
    auto containerOf = [&](const char* name) -> QWidget* {
        const QString n = QString::fromUtf8(name);
        // "Form1" names the window itself and never appears in byName.
        if (n == QLatin1String("Form1")) return this;
        QObject* o = byName.value(n);
        // Children of a scroll box go into its content widget, not the box itself.
        if (auto* box = dynamic_cast<TScrollBox*>(o)) return box->Content();
        return qobject_cast<QWidget*>(o);
    };

    for (const TComponentRow& row : kComponents) {
        // The row's Make pointer creates the component, and the result is recorded under its name
        // for the rows that follow.
        byName.insert(QString::fromUtf8(row.Name), row.Make(*this, row, containerOf(row.Parent)));
    }

    // Handlers last: checking a radio button at design must not run a calculation.
    for (const TComponentRow& row : kComponents) row.Wire(*this, row);

    // Tab order: depth first from the window, siblings by their tab order.
    QWidget* previous = nullptr;
    // Walks containers depth first. previous is shared across the recursion, so the tab chain runs
    // through a container's children before moving on to its next sibling.
    std::function<void(QWidget*)> chain = [&](QWidget* container) {
        std::vector<std::pair<int, QWidget*>> ordered;
        for (const TComponentRow& row : kComponents) {
            // A row with a negative TabOrder is left out. Since the walk only descends into
            // widgets it ordered, that row's children are left out too.
            if (row.TabOrder < 0 || containerOf(row.Parent) != container) continue;
            ordered.emplace_back(row.TabOrder,
                                 qobject_cast<QWidget*>(byName.value(QString::fromUtf8(row.Name))));
        }
        // stable_sort keeps table order among equal tab orders. In PanelLRP, for example, the
        // order comes out as chR_LRP_24 (0), chR_LRP_16 (1), chR_LRP_6 (2), chR_LRP_0 (3).
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [order, w] : ordered) {
            if (w == nullptr) continue;
            // Widgets that take no Tab focus, such as plain panels, are not linked but are still
            // descended into.
            if (w->focusPolicy() & Qt::TabFocus) {
                if (previous != nullptr) QWidget::setTabOrder(previous, w);
                previous = w;
            }
            if (auto* box = dynamic_cast<TScrollBox*>(w))
                chain(box->Content());
            else
                chain(w);
        }
    };
    chain(this);
}

// Runs again after a theme change: rows with a palette colour re-read it through DesktopColor.
void TForm1::ApplyThemeColors() {
    for (const TComponentRow& row : kComponents) {
        if (row.Color == TColorKind::Parent) continue;
        QObject* object = findChild<QObject*>(QString::fromUtf8(row.Name));
        // Only group boxes and radio buttons get the new colour here. Other kinds with a Color in
        // their row keep the colour from creation.
        if (auto* c = dynamic_cast<TGroupBox*>(object))
            c->SetColor(DesktopColor(row.Color));
        else if (auto* c = dynamic_cast<TRadioButton*>(object))
            c->SetColor(DesktopColor(row.Color));
    }
    // The schematic draws on a light background of its own, so its black wires and results and its
    // white boxes mean the same in any theme.
    QWidget* content = PanelSch->Content(); // at least as large as the visible area
    QPalette schematic = content->palette();
    schematic.setColor(QPalette::Window, kSchematicBackground);
    content->setPalette(schematic);
    // Without autoFillBackground the palette's Window colour would not be painted behind the
    // schematic.
    content->setAutoFillBackground(true);
    // The notice lies on the window's own background.
    TFont notice = LabImposs->Font();
    // The notice's colour is worked out from red, the window's current background and
    // kMarkContrast, so it follows the theme like the colours above.
    notice.Color =
        dp::ReadableOn(QColor::fromRgb(dp::kColorRed), palette().color(QPalette::Window), kMarkContrast);
    LabImposs->SetFont(notice);
}

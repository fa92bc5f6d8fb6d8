#pragma once
// The outer frame of a top-level window. Under a window manager the frame is known only once the
// window has been framed, some time after it is first shown; before that (and without a window
// manager) the window's outer size is its client size.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

namespace dp {

// The frame around w's client area as the window system reports it now (none before it is framed).
QMargins FrameMarginsOf(const QWidget& w);

// Runs done once, as soon as the window system reports a frame around the top-level window w (at
// once when it already does). Some window managers report the frame without moving or resizing the
// window, so it also looks a few times after w is shown. Nothing runs when w never gets a frame.
void WhenFramed(QWidget& w, std::function<void(QMargins)> done);

// Gives the top-level window w the outer size asked for: the client area takes the whole size until
// the frame is known, and is corrected once then.
void KeepOuterSize(QWidget& w, QSize outer);

// Centres the outer frame of the top-level window w on the primary screen's available area: now, on
// the size it has, and again once the frame is known.
void CentreByFrame(QWidget& w);

// Where a window of the outer size outer goes beside its owner's outer frame, within the free area of
// the screen: right of the owner where there is room, else left of it, else against the free area's
// right edge; level with the owner's top, raised as far as the free area's bottom needs. A window
// larger than the free area keeps its top left corner in it.
QPoint BesideOwner(const QRect& owner, const QSize& outer, const QRect& free);

// Places the top-level window w beside its owner (BesideOwner, in the free area of the owner's
// screen): now, taking the owner's frame for w's, and again once w's own frame is known.
void PlaceBesideOwner(QWidget& w, const QWidget& owner);

// Two windows side by side in the free area, neither covering the other: the owner's outer frame,
// moved along the row as little as the other needs, and the other's beside it, on the side that needs
// the smaller move (the right on a tie), as wide as wanted where there is room and otherwise no
// narrower than least; level with the owner's top, raised as far as the free area's bottom needs, and
// no taller than the free area. Nothing when the free area is too narrow for both (then BesideOwner).
struct TSideBySide {
    QRect Owner;
    QRect Other;
};
std::optional<TSideBySide> SideBySide(const QRect& owner, const QSize& wanted, int least, const QRect& free);

// Places the top-level window w and its owner side by side (SideBySide, in the free area of the
// owner's screen, w at most as large as it is now and at least least wide), moving the owner's outer
// frame through moveOwner; where they do not fit, w goes beside the owner as PlaceBesideOwner puts it.
// Now, taking the owner's frame for w's, and again once w's own frame is known.
void PlaceSideBySide(QWidget& w, const QWidget& owner, int least, std::function<void(QPoint)> moveOwner);

} // namespace dp

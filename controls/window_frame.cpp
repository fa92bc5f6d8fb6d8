/*
 * Places and sizes top-level windows by their outer frame, which the window system reports only
 * some time after a window is shown. FrameMarginsOf reads the frame; WhenFramed runs an action
 * with it at once if it is known, or hands it to a TFrameWatch that checks on the window's show,
 * move and resize events and polls for three seconds. Each placing function acts once with the
 * frame it can get now, then again with the real one. BesideOwner and SideBySide are pure geometry
 * on outer rectangles.
 */
#include "controls/window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace dp {
namespace {

// Watches a window for its frame; deletes itself when it has run its action.
class TFrameWatch final : public QObject {
public:
    // The watch is a child of the window, so it is deleted with it. A window that is already
    // visible gets no Show event, so polling starts here.
    TFrameWatch(QWidget& w, std::function<void(QMargins)> done)
        : QObject(&w), FWindow(&w), FDone(std::move(done)) {
        w.installEventFilter(this);
        if (w.isVisible()) Poll(kPolls);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FWindow) {
            switch (event->type()) {
            // Show starts its own polling chain as well as the check below, so one watch may run
            // several chains; each ends once Check returns true.
            case QEvent::Show:
                Poll(kPolls);
                [[fallthrough]];
            case QEvent::Move:
            case QEvent::Resize:
                // The check waits for the event loop's next turn, after the event has been
                // handled, not inside the event filter.
                QTimer::singleShot(0, this, [this] { Check(); });
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    static constexpr int kPolls = 30; // every 100 ms: 3 s after the showing

    void Poll(int left) {
        QTimer::singleShot(100, this, [this, left] {
            if (!Check() && left > 1) Poll(left - 1);
        });
    }

    // True once the action has run.
    bool Check() {
        // The action is cleared before it runs. A resize or move made by the action raises events
        // that call Check again; those calls then find nothing to do, so the action runs only
        // once.
        if (FDone == nullptr) return true;
        const QMargins frame = FrameMarginsOf(*FWindow);
        // Null margins mean the frame is not known yet, for example when there is no native
        // window.
        if (frame.isNull()) return false;
        const std::function<void(QMargins)> done = std::move(FDone);
        FDone = nullptr;
        FWindow->removeEventFilter(this);
        deleteLater();
        done(frame);
        return true;
    }

    QPointer<QWidget> FWindow;
    std::function<void(QMargins)> FDone;
};

} // namespace

QMargins FrameMarginsOf(const QWidget& w) {
    const QWindow* window = w.windowHandle();
    return window != nullptr ? window->frameMargins() : QMargins();
}

// Without a watch, the action runs only when the window is visible and its frame is known.
void WhenFramed(QWidget& w, std::function<void(QMargins)> done) {
    const QMargins frame = FrameMarginsOf(w);
    if (!frame.isNull() && w.isVisible()) {
        done(frame);
        return;
    }
    new TFrameWatch(w, std::move(done));
}

void KeepOuterSize(QWidget& w, QSize outer) {
    const QMargins known = FrameMarginsOf(w);
    auto fit = [&w, outer](QMargins frame) {
        w.resize(std::max(1, outer.width() - frame.left() - frame.right()),
                 std::max(1, outer.height() - frame.top() - frame.bottom()));
    };
    // Until the frame is known, the client takes the whole outer size. Example: outer 800×600 with
    // a frame of 1, 30, 1, 1 (left, top, right, bottom) gives a client of 798×569 once framed.
    fit(w.isVisible() ? known : QMargins());
    if (known.isNull() || !w.isVisible()) WhenFramed(w, fit);
}

void CentreByFrame(QWidget& w) {
    auto centre = [&w] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        const QRect area = screen->availableGeometry();
        const QMargins frame = FrameMarginsOf(w);
        const QSize outer = w.size().grownBy(frame);
        // move() places the outer frame.
        w.move(area.x() + (area.width() - outer.width()) / 2,
               area.y() + (area.height() - outer.height()) / 2);
    };
    // The first centring uses whatever frame is known now. It runs again when the real frame
    // arrives.
    centre();
    WhenFramed(w, [centre](QMargins) { centre(); });
}

QPoint BesideOwner(const QRect& owner, const QSize& outer, const QRect& free) {
    const int freeRight = free.x() + free.width();
    const int freeBottom = free.y() + free.height();
    int x = owner.x() + owner.width();
    if (x + outer.width() > freeRight) {
        const int left = owner.x() - outer.width();
        // Example: free area 0–1920, owner at x 1200 with width 600, outer width 400. The right
        // side would end at 2200, so the window goes left of the owner, at x 800. If the left side
        // does not fit either, the window sits flush with the free area's right edge.
        x = left >= free.x() ? left : freeRight - outer.width();
    }
    const int y = std::min(owner.y(), freeBottom - outer.height());
    return {std::max(x, free.x()), std::max(y, free.y())};
}

std::optional<TSideBySide> SideBySide(const QRect& owner, const QSize& wanted, int least, const QRect& free) {
    const int room = free.width() - owner.width();
    // The other window may be narrower than wanted, but not narrower than least. Both clamps below
    // stay valid because width ≤ room.
    if (room < std::min(least, wanted.width()) || room < 1) return std::nullopt;
    const int width = std::min(wanted.width(), room);
    const int freeRight = free.x() + free.width();
    // How far the owner moves for the other on its right, and on its left.
    const int right =
        std::max(0, owner.x() + owner.width() + width - freeRight) + std::max(0, free.x() - owner.x());
    const int left =
        std::max(0, free.x() + width - owner.x()) + std::max(0, owner.x() + owner.width() - freeRight);
    // The side that moves the owner less is chosen; a tie goes to the right. Example: free 0–1920,
    // owner at x 1000 with width 900, width 600. The right side costs 580 and the left side 0, so
    // the owner stays and the other window takes x 400.
    const int ownerX = right <= left ? std::clamp(owner.x(), free.x(), freeRight - owner.width() - width)
                                     : std::clamp(owner.x(), free.x() + width, freeRight - owner.width());
    const int height = std::min(wanted.height(), free.height());
    const int y = std::max(std::min(owner.y(), free.y() + free.height() - height), free.y());
    const int otherX = right <= left ? ownerX + owner.width() : ownerX - width;
    return TSideBySide{QRect(QPoint(ownerX, owner.y()), owner.size()), QRect(otherX, y, width, height)};
}

void PlaceSideBySide(QWidget& w, const QWidget& owner, int least, std::function<void(QPoint)> moveOwner) {
    const QPointer<const QWidget> ownerAlive(&owner);
    // The wanted size is taken now, as client size, so each later placing starts from it.
    const QSize wanted = w.size();
    auto place = [&w, ownerAlive, wanted, least, moveOwner](QMargins frame) {
        if (ownerAlive.isNull()) return;
        const QScreen* screen = ownerAlive->screen();
        if (screen == nullptr) return;
        const QMargins ownerFrame = FrameMarginsOf(*ownerAlive);
        const QRect ownerOuter = ownerAlive->geometry().marginsAdded(ownerFrame);
        const QSize outer = wanted.grownBy(frame);
        const std::optional<TSideBySide> both =
            SideBySide(ownerOuter, outer, least + frame.left() + frame.right(), screen->availableGeometry());
        // When the two cannot stand side by side, the window keeps its wanted size and may overlap
        // the owner.
        if (!both) {
            w.resize(wanted);
            w.move(BesideOwner(ownerOuter, outer, screen->availableGeometry()));
            return;
        }
        if (both->Owner.topLeft() != ownerOuter.topLeft()) moveOwner(both->Owner.topLeft());
        w.resize(both->Other.size().shrunkBy(frame));
        w.move(both->Other.topLeft());
    };
    // Before the window's own frame is known, the owner's frame stands in for it.
    place(FrameMarginsOf(owner));
    WhenFramed(w, place);
}

void PlaceBesideOwner(QWidget& w, const QWidget& owner) {
    const QPointer<const QWidget> ownerAlive(&owner);
    auto place = [&w, ownerAlive](QMargins frame) {
        if (ownerAlive.isNull()) return;
        const QScreen* screen = ownerAlive->screen();
        if (screen == nullptr) return;
        const QMargins ownerFrame = FrameMarginsOf(*ownerAlive);
        const QRect ownerOuter = ownerAlive->geometry().marginsAdded(ownerFrame);
        w.move(BesideOwner(ownerOuter, w.size().grownBy(frame), screen->availableGeometry()));
    };
    place(FrameMarginsOf(owner));
    WhenFramed(w, place);
}

} // namespace dp

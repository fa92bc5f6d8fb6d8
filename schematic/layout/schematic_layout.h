#pragma once
// The schematic's geometry, in one place: the pitch of the regenerator groups, the wires, the source
// block and the place of every element of a group, in the schematic's pixels (the client area of its
// panel, unscrolled; designed at 96 pixels per inch). The main window builds the fixed part and the
// hidden templates from it, the group table places every copy by it, and the report draws the chain
// from it, scaled. No Qt.
namespace dp::layout {

// A rectangle in the schematic's pixels.
struct TPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    constexpr int Right() const { return Left + Width; } // the first pixel right of it
    constexpr int Bottom() const { return Top + Height; }
};

// Every regenerator takes a band this wide along the wires.
inline constexpr int kPitch = 130;
// Wires and feed lines are drawn with a pen this wide, and are as thick.
inline constexpr int kWireThickness = 3;

// ---- The fixed part: the source and the wires -------------------------------------------------------

// The source's feed line from wire A to wire B. Its left edge is the origin of group 1.
inline constexpr TPlace kLineRP{48, 48, kWireThickness, 124};
// Wire A on top and wire B at the bottom, both kPitch long per regenerator once the chain has one
// (the widths here are the design's, replaced by the first regenerator).
inline constexpr TPlace kLineA{48, 48, 241, kWireThickness};
inline constexpr TPlace kLineB{48, 168, 108, kWireThickness};
// The source's box, drawn over its feed line, with the supply voltage, the current and the power it
// delivers written in it; the voltage the chain needs stands above wire A.
inline constexpr TPlace kShURP{16, 88, 81, 65};
inline constexpr TPlace kLabRP_U{24, 96, 52, 13};
inline constexpr TPlace kLabRP_I{24, 112, 33, 13};
inline constexpr TPlace kLabRP_P{24, 128, 37, 13};
inline constexpr TPlace kLabURP_Calc{32, 36, 25, 13};

// ---- A regenerator's group --------------------------------------------------------------------------

// The group of regenerator n has its origin X at the left edge of the source's feed line plus n - 1
// pitches. A copy lies at X + LeftFromX; its top and size are its template's, except that a copy on
// wire A (a choke) lies kChokeRise above wire A's top, wherever wire A is.
struct TGroupPlace {
    int LeftFromX = 0;
    TPlace Template; // the hidden template as designed; a label sized to its text keeps only its place
    bool OnWireA = false;
};

inline constexpr int kChokeRise = 4;

// The section in front of the regenerator: its resistor on wire A, the voltage drop and current above
// it, the resistance inside it, the length and diameter below it.
inline constexpr TGroupPlace kshRR{44, {104, 40, 40, 16}};
inline constexpr TGroupPlace kLabR_UI{44, {104, 23, 58, 13}};
inline constexpr TGroupPlace kLabR{50, {110, 42, 22, 13}};
inline constexpr TGroupPlace kLabR_L{20, {96, 56, 75, 13}};
// The regenerator: its feed line from wire A to wire B, its box over the feed line with its name and
// power inside (a fixed, word-wrapped text), its current right of the feed line, its voltage above
// wire A.
inline constexpr TGroupPlace kLineReg{126, {208, 48, kWireThickness, 124}};
inline constexpr TGroupPlace kShRL{100, {192, 104, 65, 41}};
inline constexpr TGroupPlace kLabRL_P{108, {200, 109, 57, 44}};
inline constexpr TGroupPlace kLabRL_I{138, {232, 88, 30, 13}};
inline constexpr TGroupPlace kLabRL_U{114, {200, 36, 25, 13}};
// The two chokes on wire A, at the start and at the end of the section: copies of the picture that
// stands as the legend of the choke choice (its place is in that group box, not on the schematic).
inline constexpr TPlace kimLRP{8, 18, 25, 15};
inline constexpr TGroupPlace kimLRP_A{16, kimLRP, true};
inline constexpr TGroupPlace kimLRP_B{96, kimLRP, true};
// The choke's picture, drawn at its own size at the top-left corner of its control.
inline constexpr TPlace kChokePicture{0, 0, 15, 9};

// The origin of group n (1-based) with the source's feed line at its designed place.
constexpr int GroupX(int n) {
    return kLineRP.Left + kPitch * (n - 1);
}

// Where a copy of the group of regenerator n lies with the schematic unscrolled.
constexpr TPlace CopyPlace(const TGroupPlace& p, int n) {
    return {GroupX(n) + p.LeftFromX, p.OnWireA ? kLineA.Top - kChokeRise : p.Template.Top, p.Template.Width,
            p.Template.Height};
}

// The length of both wires for a chain of count regenerators.
constexpr int WireLength(int count) {
    return kPitch * count;
}

} // namespace dp::layout

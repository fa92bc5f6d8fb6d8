#pragma once
// The group of one regenerator as the schematic is designed: its eleven copies in the order they are
// made (each drawn over the ones before it), where each lies from the group's origin X, and the order in
// which "-" destroys them. The designed geometry is restated here on purpose, apart from the geometry
// table (schematic/layout/schematic_layout.h) and the group table the program builds groups from, as an
// independent check: a mistake in either table shows.
#include "calc/regenerator.h"
#include "controls/controls.h"
#include "schematic/groups.h"

#include <QWidget>

#include <array>

namespace dp::test {

struct TDesignedCopy {
    const char* name;                      // the record field that holds the copy
    QWidget* (*copy)(const TRegenerator&); // that field
    QWidget* (*copied)(const TSchematic&); // the template it is a copy of
    int leftFromX;                         // its left edge from the group's origin X
    bool onWireA;                          // its top 4 pixels above wire A's; else the template's top
    int windowTop;                         // its top in the main window (wire A lies at 48)
    int width;                             // 0: sized to its text
    int height;
    bool shownAtOnce; // else it keeps the template's visibility (the chokes)
};

// The copies of a group in the order they are made.
inline const std::array<TDesignedCopy, 11> kDesignedGroup = {{
    {"shRR", [](const TRegenerator& r) -> QWidget* { return r.shRR; },
     [](const TSchematic& s) -> QWidget* { return s.shRR; }, 44, false, 40, 40, 16, true},
    {"LabR_UI", [](const TRegenerator& r) -> QWidget* { return r.LabR_UI; },
     [](const TSchematic& s) -> QWidget* { return s.LabR_UI; }, 44, false, 23, 0, 0, true},
    {"LabR_L", [](const TRegenerator& r) -> QWidget* { return r.LabR_L; },
     [](const TSchematic& s) -> QWidget* { return s.LabR_L; }, 20, false, 56, 0, 0, true},
    {"LabR", [](const TRegenerator& r) -> QWidget* { return r.LabR; },
     [](const TSchematic& s) -> QWidget* { return s.LabR; }, 50, false, 42, 0, 0, true},
    {"LineReg", [](const TRegenerator& r) -> QWidget* { return r.LineReg; },
     [](const TSchematic& s) -> QWidget* { return s.LineReg; }, 126, false, 48, 3, 124, true},
    {"ShRL", [](const TRegenerator& r) -> QWidget* { return r.ShRL; },
     [](const TSchematic& s) -> QWidget* { return s.ShRL; }, 100, false, 104, 65, 41, true},
    {"LabRL_P", [](const TRegenerator& r) -> QWidget* { return r.LabRL_P; },
     [](const TSchematic& s) -> QWidget* { return s.LabRL_P; }, 108, false, 109, 57, 44, true},
    {"LabRL_I", [](const TRegenerator& r) -> QWidget* { return r.LabRL_I; },
     [](const TSchematic& s) -> QWidget* { return s.LabRL_I; }, 138, false, 88, 0, 0, true},
    {"LabRL_U", [](const TRegenerator& r) -> QWidget* { return r.LabRL_U; },
     [](const TSchematic& s) -> QWidget* { return s.LabRL_U; }, 114, false, 36, 0, 0, true},
    {"imLRP_A", [](const TRegenerator& r) -> QWidget* { return r.imLRP_A; },
     [](const TSchematic& s) -> QWidget* { return s.imLRP; }, 16, true, 44, 25, 15, false},
    {"imLRP_B", [](const TRegenerator& r) -> QWidget* { return r.imLRP_B; },
     [](const TSchematic& s) -> QWidget* { return s.imLRP; }, 96, true, 44, 25, 15, false},
}};

// The order in which "-" destroys the copies of the last group.
inline const std::array<const char*, 11> kDesignedDestruction = {"LineReg", "shRR",    "ShRL",    "LabR_UI",
                                                                 "LabR",    "LabR_L",  "LabRL_U", "LabRL_I",
                                                                 "LabRL_P", "imLRP_A", "imLRP_B"};

// Every pitch of the chain is this wide, and the chokes rise this far above wire A.
inline constexpr int kDesignedPitch = 130;
inline constexpr int kDesignedChokeRise = 4;

} // namespace dp::test

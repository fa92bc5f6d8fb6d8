#pragma once
// The names of the result labels, for tests that key what a window shows by label.
#include "calc/results.h"

namespace dp::test {

inline const char* SourceLabelName(TSourceLabel label) {
    switch (label) {
    case TSourceLabel::LabRP_U:
        return "LabRP_U";
    case TSourceLabel::LabURP_Calc:
        return "LabURP_Calc";
    case TSourceLabel::LabRP_I:
        return "LabRP_I";
    case TSourceLabel::LabRP_P:
        return "LabRP_P";
    }
    return "?";
}

inline const char* RegLabelName(TRegLabel label) {
    switch (label) {
    case TRegLabel::LabR:
        return "LabR";
    case TRegLabel::LabR_L:
        return "LabR_L";
    case TRegLabel::LabR_UI:
        return "LabR_UI";
    case TRegLabel::LabRL_I:
        return "LabRL_I";
    case TRegLabel::LabRL_U:
        return "LabRL_U";
    case TRegLabel::LabRL_P:
        return "LabRL_P";
    }
    return "?";
}

} // namespace dp::test

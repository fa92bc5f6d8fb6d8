// The group layout on a schematic of its own, without the main window: where each copy of a group
// lands, which template it copies, who owns and shows it, in which order copies are made and destroyed,
// and the wires and scroll extent that follow the chain; all against the design (designed_group.h).
#include "controls/controls.h"
#include "controls/scroll_box.h"
#include "schematic/groups.h"
#include "tests/schematic/designed_group.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace dp::test {
namespace {

// A schematic of plain controls: the feed line further left than in the window and every template
// at a top of its own, so nothing below can pass by matching the window's numbers by chance.
class FakeSchematic : public ::testing::Test {
protected:
    void SetUp() override {
        box_ = std::make_unique<TScrollBox>();
        box_->resize(600, 273);
        QWidget* content = box_->Content();
        auto shape = [&](int left, int top, int width, int height, bool visible) {
            auto* s = new TShape(&owner_);
            s->SetBounds(left, top, width, height);
            s->SetVisible(visible);
            s->SetParent(content);
            return s;
        };
        auto label = [&](int top, const char* caption) {
            auto* l = new TLabel(&owner_);
            l->SetCaption(QString::fromUtf8(caption));
            l->SetBounds(5, top, 20, 13);
            l->SetVisible(false);
            l->SetParent(content);
            return l;
        };
        s_.Box = box_.get();
        s_.Owner = &owner_;
        s_.LineA = shape(30, 61, 200, 3, true);
        s_.LineB = shape(30, 171, 90, 3, true);
        s_.LineRP = shape(30, 61, 3, 110, true);
        s_.shRR = shape(0, 41, 40, 16, false);
        s_.LineReg = shape(0, 61, 3, 110, false);
        s_.ShRL = shape(0, 101, 65, 41, false);
        s_.LabR_UI = label(21, "UI");
        s_.LabR_L = label(71, "L");
        s_.LabR = label(45, "R");
        s_.LabRL_P = label(111, "P");
        s_.LabRL_I = label(91, "I");
        s_.LabRL_U = label(31, "U");
        // The choke template is shown (in the window it stands in the legend).
        s_.imLRP = new TImage(&owner_);
        s_.imLRP->SetBounds(3, 250, 25, 15);
        s_.imLRP->SetParent(content);
        fixedComponents_ = owner_.ComponentCount();
    }

    // The copy c in the group of regenerator n.
    QWidget* CopyIn(int n, const TDesignedCopy& c) const {
        return c.copy(state_.Regs.at(static_cast<size_t>(n)));
    }

    TOwner owner_;
    std::unique_ptr<TScrollBox> box_;
    TSchematic s_;
    TCalcState state_;
    int fixedComponents_ = 0;
};

TEST_F(FakeSchematic, EveryCopyLiesWhereTheDesignPutsItAndIsOfItsTemplatesKind) {
    for (int i = 0; i < 3; ++i) AddRegenerator(s_, state_);
    ASSERT_EQ(state_.NumRegs, 3);
    std::set<QWidget*> copies;
    for (int n = 1; n <= 3; ++n) {
        const int x = 30 + kDesignedPitch * (n - 1);
        for (const TDesignedCopy& c : kDesignedGroup) {
            SCOPED_TRACE(std::string(c.name) + " of regenerator " + std::to_string(n));
            QWidget* copy = CopyIn(n, c);
            QWidget* tmpl = c.copied(s_);
            ASSERT_NE(copy, nullptr);
            EXPECT_TRUE(copies.insert(copy).second) << "a copy of its own";
            EXPECT_NE(copy, tmpl);
            EXPECT_EQ(typeid(*copy), typeid(*tmpl));
            EXPECT_EQ(copy->parentWidget(), box_->Content());
            EXPECT_EQ(dynamic_cast<TComponent*>(copy)->Owner(), &owner_);
            EXPECT_EQ(copy->x(), x + c.leftFromX);
            EXPECT_EQ(copy->y(), c.onWireA ? 61 - kDesignedChokeRise : tmpl->y());
            if (c.shownAtOnce) {
                EXPECT_TRUE(copy->isVisibleTo(box_->Content()));
            } else {
                EXPECT_EQ(copy->isVisibleTo(box_->Content()), tmpl->isVisibleTo(box_->Content()));
            }
        }
    }
    EXPECT_EQ(owner_.ComponentCount(), fixedComponents_ + 3 * static_cast<int>(kDesignedGroup.size()));
    EXPECT_EQ(state_.Regs[2].LabRL_P->Caption(), QStringLiteral("R2  5,5Вт"));
    EXPECT_EQ(s_.LineA->Width(), 3 * kDesignedPitch);
    EXPECT_EQ(s_.LineB->Width(), 3 * kDesignedPitch);
    EXPECT_GE(box_->Content()->width(), CopyIn(3, kDesignedGroup[0])->geometry().right());
}

TEST_F(FakeSchematic, CopiesAreMadeAndDestroyedInTheDesignedOrder) {
    AddRegenerator(s_, state_);
    AddRegenerator(s_, state_);
    // The children of the content are its stacking order: the last group's copies come last, in the
    // order they are made.
    std::vector<QWidget*> children;
    for (QObject* o : box_->Content()->children())
        if (auto* w = qobject_cast<QWidget*>(o)) children.push_back(w);
    std::vector<QWidget*> made;
    for (const TDesignedCopy& c : kDesignedGroup) made.push_back(CopyIn(2, c));
    ASSERT_GE(children.size(), made.size());
    EXPECT_EQ(std::vector<QWidget*>(children.end() - static_cast<long>(made.size()), children.end()), made);

    std::vector<std::string> destroyed;
    for (const TDesignedCopy& c : kDesignedGroup)
        QObject::connect(CopyIn(2, c), &QObject::destroyed,
                         [&destroyed, &c] { destroyed.emplace_back(c.name); });
    state_.Regs[2].RR = 777;
    DeleteRegenerator(s_, state_);

    EXPECT_EQ(destroyed, std::vector<std::string>(kDesignedDestruction.begin(), kDesignedDestruction.end()));
    for (const TDesignedCopy& c : kDesignedGroup) EXPECT_EQ(CopyIn(2, c), nullptr) << c.name;
    EXPECT_EQ(state_.NumRegs, 1);
    EXPECT_EQ(state_.Regs[2].RR, 777); // the values stay in the table
    EXPECT_EQ(owner_.ComponentCount(), fixedComponents_ + static_cast<int>(kDesignedGroup.size()));
    EXPECT_EQ(s_.LineA->Width(), kDesignedPitch);
}

TEST_F(FakeSchematic, TheChainStaysWithinOneToTwoHundred) {
    DeleteRegenerator(s_, state_); // nothing to delete
    EXPECT_EQ(state_.NumRegs, 0);
    AddRegenerator(s_, state_);
    DeleteRegenerator(s_, state_); // the last one stays
    EXPECT_EQ(state_.NumRegs, 1);
    EXPECT_NE(state_.Regs[1].LabR, nullptr);

    for (int n = 2; n <= MaxRegs + 1; ++n) AddRegenerator(s_, state_);
    EXPECT_EQ(state_.NumRegs, MaxRegs);
    EXPECT_EQ(owner_.ComponentCount(), fixedComponents_ + MaxRegs * static_cast<int>(kDesignedGroup.size()));
    EXPECT_EQ(s_.LineA->Width(), MaxRegs * kDesignedPitch);
    EXPECT_EQ(CopyIn(MaxRegs, kDesignedGroup[0])->x(),
              30 + kDesignedPitch * (MaxRegs - 1) + kDesignedGroup[0].leftFromX);
}

} // namespace
} // namespace dp::test

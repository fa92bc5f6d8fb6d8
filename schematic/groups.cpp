#include "schematic/groups.h"

#include "calc/chain_inputs.h"
#include "controls/controls.h"
#include "controls/scroll_box.h"
#include "schematic/uClonesNew.h"

#include <QString>

#include <array>
#include <iterator>
#include <type_traits>

namespace dp {

namespace {

template <auto Template> QWidget* TemplateOf(const TSchematic& s) {
    return s.*Template;
}

template <auto Field> QWidget* CopyOf(const TRegenerator& r) {
    return r.*Field;
}

// The copy is exactly of the template's kind, owned by the schematic's owner, a child of its
// content; a top of -1 keeps the template's top.
template <auto Field, auto Template>
void MakeCopy(const TSchematic& s, TRegenerator& r, int top, int left, bool show) {
    using T = std::remove_pointer_t<std::remove_cvref_t<decltype(r.*Field)>>;
    auto* copy = static_cast<T*>(CloneControl(s.*Template, s.Owner, s.Box->Content(), top, left));
    r.*Field = copy;
    if (show) copy->SetVisible(true);
}

template <auto Field> void DestroyCopy(TRegenerator& r) {
    delete (r.*Field); // leaves the panel and the owner's component list
    r.*Field = nullptr;
}

#define GROUP_COPY(field, tmpl)                                                                              \
    .Name = #field, .Template = &TemplateOf<&TSchematic::tmpl>, .Copy = &CopyOf<&TRegenerator::field>,       \
    .Make = &MakeCopy<&TRegenerator::field, &TSchematic::tmpl>,                                              \
    .Destroy = &DestroyCopy<&TRegenerator::field>, .Place = &layout::k##field

// The order of creation is the order of drawing: each copy lies over the ones before it. The
// destruction follows the order of the record's fields.
const TGroupCopy kGroupCopies[] = {
    {GROUP_COPY(shRR, shRR), .Show = true, .DestroyRank = 1, .Shows = std::nullopt,
     .Description = "участок линии"},
    {GROUP_COPY(LabR_UI, LabR_UI), .Show = true, .DestroyRank = 3, .Shows = TRegLabel::LabR_UI,
     .Description = "падение напряжения и ток участка"},
    {GROUP_COPY(LabR_L, LabR_L), .Show = true, .DestroyRank = 5, .Shows = TRegLabel::LabR_L,
     .Description = "длина линии, км, и диаметр жилы, мм"},
    {GROUP_COPY(LabR, LabR), .Show = true, .DestroyRank = 4, .Shows = TRegLabel::LabR,
     .Description = "сопротивление участка, Ом"},
    {GROUP_COPY(LineReg, LineReg), .Show = true, .DestroyRank = 0, .Shows = std::nullopt,
     .Description = "провод регенератора"},
    {GROUP_COPY(ShRL, ShRL), .Show = true, .DestroyRank = 2, .Shows = std::nullopt,
     .Description = "регенератор"},
    {GROUP_COPY(LabRL_P, LabRL_P), .Show = true, .DestroyRank = 8, .Shows = TRegLabel::LabRL_P,
     .Description = "мощность регенератора, Вт"},
    {GROUP_COPY(LabRL_I, LabRL_I), .Show = true, .DestroyRank = 7, .Shows = TRegLabel::LabRL_I,
     .Description = "ток регенератора"},
    {GROUP_COPY(LabRL_U, LabRL_U), .Show = true, .DestroyRank = 6, .Shows = TRegLabel::LabRL_U,
     .Description = "напряжение на регенераторе"},
    // The two chokes sit on wire A at the start and at the end of the section.
    {GROUP_COPY(imLRP_A, imLRP), .Show = false, .DestroyRank = 9, .Shows = std::nullopt,
     .Description = "дроссель"},
    {GROUP_COPY(imLRP_B, imLRP), .Show = false, .DestroyRank = 10, .Shows = std::nullopt,
     .Description = "дроссель"},
};

#undef GROUP_COPY

constexpr size_t kGroupSize = std::size(kGroupCopies);

// The rows in the order DeleteRegenerator destroys them.
const std::array<const TGroupCopy*, kGroupSize>& DestructionOrder() {
    static const std::array<const TGroupCopy*, kGroupSize> order = [] {
        std::array<const TGroupCopy*, kGroupSize> rows{};
        for (const TGroupCopy& c : kGroupCopies) rows.at(static_cast<size_t>(c.DestroyRank)) = &c;
        return rows;
    }();
    return order;
}

void SetWireWidths(const TSchematic& s, int count) {
    s.LineA->SetWidth(layout::WireLength(count));
    s.LineB->SetWidth(layout::WireLength(count));
}

} // namespace

std::span<const TGroupCopy> GroupCopies() {
    return kGroupCopies;
}

const TGroupCopy* GroupCopyShowing(TRegLabel label) {
    for (const TGroupCopy& c : kGroupCopies)
        if (c.Shows == label) return &c;
    return nullptr;
}

void AddRegenerator(const TSchematic& schematic, TCalcState& state) {
    if (state.NumRegs >= MaxRegs) return;
    ++state.NumRegs;
    const int n = state.NumRegs;
    // Every base position is read now, so a group added while the panel is scrolled lines up.
    const int x = schematic.LineRP->Left() + layout::kPitch * (n - 1);
    const int wireTop = schematic.LineA->Top() - layout::kChokeRise;
    SetWireWidths(schematic, n);

    TRegenerator& r = state.Regs[static_cast<size_t>(n)];
    for (const TGroupCopy& c : kGroupCopies)
        c.Make(schematic, r, c.Place->OnWireA ? wireTop : -1, x + c.Place->LeftFromX, c.Show);
    // The name shown until the next calculation writes the real one.
    r.LabRL_P->SetCaption(QStringLiteral("R") + QString::number(n) + QStringLiteral("  5,5Вт"));

    schematic.Box->UpdateExtent();
}

void DeleteRegenerator(const TSchematic& schematic, TCalcState& state) {
    if (state.NumRegs <= 1) return;
    TRegenerator& r = state.Regs[state.NumRegs];
    for (const TGroupCopy* c : DestructionOrder()) c->Destroy(r);
    --state.NumRegs;
    SetWireWidths(schematic, state.NumRegs);
    schematic.Box->UpdateExtent();
}

void CopyRegeneratorInputs(const TRegenerator& from, TRegenerator& to) {
    SetInputs(to, InputsOf(from));
}

} // namespace dp

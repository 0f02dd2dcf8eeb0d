/*
 * Constant tables pair each stored name with an enumeration value, and nameOf searches a table by
 * value to get the name. The strings are part of the stored format: changing one breaks the match
 * with templates already saved under the old name. A new enumerator needs its own entry here, or
 * nameOf returns nullptr for it.
 */
#pragma once

// The names the stored report templates give to the engine's enumerations, shared by the
// template reader and writer so that what one writes the other reads.

#include <array>
#include <cstddef>
#include <utility>

#include <Qt>

#include "platform/report/ReportTypes.h"

namespace report::template_names {

// N must equal the number of entries: too many entries do not compile, while too few leave
// trailing pairs with a null name and a zero value.
template <class Enum, std::size_t N>
using Table = std::array<std::pair<const char*, Enum>, N>;

// Horizontal and vertical flags have separate tables because nameOf compares whole values:
// AlignRight combined with AlignVCenter matches no entry, so a combined alignment has to be split
// first. "center" stands in both tables for different flags.
inline constexpr Table<Qt::Alignment, 3> kAlignment{
    {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}}};
inline constexpr Table<Qt::Alignment, 3> kVerticalAlignment{
    {{"top", Qt::AlignTop}, {"center", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}}};

// "title" here is the report's title text, while the same word in kBand names the title band, so a
// name has meaning only within its own table.
inline constexpr Table<SysDataKind, 9> kSysData{{{"pageNumber", SysDataKind::PageNumber},
                                                 {"pageCount", SysDataKind::PageCount},
                                                 {"pageNofM", SysDataKind::PageNofM},
                                                 {"date", SysDataKind::Date},
                                                 {"time", SysDataKind::Time},
                                                 {"dateTime", SysDataKind::DateTime},
                                                 {"recordNumber", SysDataKind::RecordNumber},
                                                 {"recordCount", SysDataKind::RecordCount},
                                                 {"title", SysDataKind::ReportTitle}}};

inline constexpr Table<CalcKind, 5> kCalc{{{"sum", CalcKind::Sum},
                                           {"count", CalcKind::Count},
                                           {"minimum", CalcKind::Minimum},
                                           {"maximum", CalcKind::Maximum},
                                           {"average", CalcKind::Average}}};

// The single-edge lines are stored without the word Line, so "top" means TopLine here and AlignTop
// in kVerticalAlignment.
inline constexpr Table<ShapeKind, 11> kShape{{{"rectangle", ShapeKind::Rectangle},
                                              {"roundRect", ShapeKind::RoundRect},
                                              {"ellipse", ShapeKind::Ellipse},
                                              {"horLine", ShapeKind::HorLine},
                                              {"vertLine", ShapeKind::VertLine},
                                              {"top", ShapeKind::TopLine},
                                              {"bottom", ShapeKind::BottomLine},
                                              {"left", ShapeKind::LeftLine},
                                              {"right", ShapeKind::RightLine},
                                              {"topAndBottom", ShapeKind::TopAndBottom},
                                              {"leftAndRight", ShapeKind::LeftAndRight}}};

inline constexpr Table<BarcodeKind, 3> kBarcode{{{"code128", BarcodeKind::Code128},
                                                 {"interleaved2of5", BarcodeKind::Interleaved2of5},
                                                 {"qrcode", BarcodeKind::QRCode}}};

// These names start with a capital, unlike those of the other tables; a case-sensitive comparison
// has to use them exactly so.
inline constexpr Table<PaperSize, 4> kPaper{
    {{"A4", PaperSize::A4}, {"Letter", PaperSize::Letter}, {"Legal", PaperSize::Legal}, {"Custom", PaperSize::Custom}}};

inline constexpr Table<Orientation, 2> kOrientation{
    {{"portrait", Orientation::Portrait}, {"landscape", Orientation::Landscape}}};

// The name decides how stored geometry is scaled by pointsPerUnit: a length of 96 is 72 points
// under "pixels" but 6912 under "inches".
inline constexpr Table<Units, 4> kUnits{{{"mm", Units::Millimetres},
                                         {"inches", Units::Inches},
                                         {"pixels", Units::ScreenPixels},
                                         {"points", Units::Points}}};

inline constexpr Table<BandKind, 9> kBand{{{"title", BandKind::Title},
                                           {"pageHeader", BandKind::PageHeader},
                                           {"columnHeader", BandKind::ColumnHeader},
                                           {"groupHeader", BandKind::GroupHeader},
                                           {"detail", BandKind::Detail},
                                           {"subDetail", BandKind::SubDetail},
                                           {"groupFooter", BandKind::GroupFooter},
                                           {"summary", BandKind::Summary},
                                           {"pageFooter", BandKind::PageFooter}}};

// The name of a value in its table; nullptr for a value the table lacks.
template <class Enum, std::size_t N>
const char* nameOf(const Table<Enum, N>& table, Enum value) {
    // A linear search that returns the first match: for Units::Inches in kUnits it passes "mm" and
    // returns "inches". The result points to a string literal, so the caller must not free it.
    for (const auto& [name, e] : table)
        if (e == value)
            return name;
    // Reached, for example, by Qt::AlignJustify in kAlignment; callers must check for it before
    // using the result as a string.
    return nullptr;
}

}  // namespace report::template_names

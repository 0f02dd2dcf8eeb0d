#include "platform/report/SubReport.h"

#include "platform/report/Report.h"

namespace report {

SubReport::SubReport(TComponent* owner) : Item(owner), child_(new Report(this)) {}

void SubReport::generate(const GenerateContext&, const QRectF&, QList<PageOp>&) {
    // The child's bands are laid out by the generator, in the flow of the page.
}

}  // namespace report

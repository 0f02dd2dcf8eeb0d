#pragma once

// An edit with a VCL edit mask ("!99/99/9999 99:99;1;_"): required and optional digits,
// letters and characters, case shifts, literals, the blank character after the second ";".

#include "platform/rtl/Exception.h"
#include "platform/vcl/TEdit.h"

KEVRA_DECLARE_EXCEPTION(EDBEditError, Exception)

class TMaskEdit : public TEdit {
public:
    using TEdit::TEdit;

    QString ClassName() const override { return QStringLiteral("TMaskEdit"); }

    QString EditMask() const { return editMask_; }
    void setEditMask(const QString& mask);

private:
    QString editMask_;
};

namespace vcl {

// The Qt input mask for a VCL edit mask.
QString qtInputMask(const QString& vclMask);
// Raises EDBEditError when a typed text leaves a required position of the mask blank; a text
// with nothing typed passes (it clears the value).
void checkMaskedText(const QString& vclMask, const QString& shownText);

}  // namespace vcl

#pragma once

// Event types of the VCL layer. Handlers are bound as lambdas that call the screen's member
// functions (B_NovoClick, FormShow, ...); the application object runs every handler that
// Qt's event loop triggers inside its exception wrapper.

#include <functional>

#include <QChar>

#include "platform/rtl/TComponent.h"
#include "platform/vcl/VclTypes.h"

class Exception;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, Word& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, QChar& key)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TExceptionEvent = std::function<void(TObject* sender, const Exception& e)>;

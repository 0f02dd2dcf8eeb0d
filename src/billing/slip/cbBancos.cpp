// Registers the bank-rule classes, once, in the order the component has always used.

#include "billing/slip/cbCob001.h"
#include "billing/slip/cbCob004.h"
#include "billing/slip/cbCob021.h"
#include "billing/slip/cbCob033.h"
#include "billing/slip/cbCob094.h"
#include "billing/slip/cbCob104.h"
#include "billing/slip/cbCob133.h"
#include "billing/slip/cbCob208.h"
#include "billing/slip/cbCob212.h"
#include "billing/slip/cbCob224.h"
#include "billing/slip/cbCob237.h"
#include "billing/slip/cbCob246.h"
#include "billing/slip/cbCob274.h"
#include "billing/slip/cbCob275.h"
#include "billing/slip/cbCob329.h"
#include "billing/slip/cbCob336.h"
#include "billing/slip/cbCob341.h"
#include "billing/slip/cbCob347.h"
#include "billing/slip/cbCob356.h"
#include "billing/slip/cbCob399.h"
#include "billing/slip/cbCob409.h"
#include "billing/slip/cbCob422.h"
#include "billing/slip/cbCob453.h"
#include "billing/slip/cbCob457.h"
#include "billing/slip/cbCob479.h"
#include "billing/slip/cbCob594.h"
#include "billing/slip/cbCob604.h"
#include "billing/slip/cbCob637.h"
#include "billing/slip/cbCob643.h"
#include "billing/slip/cbCob653.h"
#include "billing/slip/cbCob707.h"
#include "billing/slip/cbCob745.h"
#include "billing/slip/cbCob748.h"
#include "billing/slip/cbCob756.h"

namespace cb {

// Ties the text name of each bank-rule class to a small factory, so that a rule object can be made
// from its name at run time. No bank object is built here: a lambda makes one only when it is
// called, and the unique_ptr it returns hands ownership to that caller. The sequence is not
// numeric (707, 237, 001, 004 and so on), so keep it as it stands instead of sorting it. The
// function holds no flag of its own, and a second call would pass the same 34 names to
// RegisterClass again.
void RegistrarBancos() {
    // The name is plain text while the lambda names a type, so the compiler cannot notice when the
    // two halves disagree: "TcbBanco707" paired with TcbBanco237 would still build. Change both
    // halves of a line together.
    RegisterClass(QStringLiteral("TcbBanco707"), [] { return std::make_unique<TcbBanco707>(); });
    RegisterClass(QStringLiteral("TcbBanco237"), [] { return std::make_unique<TcbBanco237>(); });
    // The leading zeros belong to the name. Bank 1 is registered as "TcbBanco001", so a name put
    // together from a number has to be padded to three digits to be the same text.
    RegisterClass(QStringLiteral("TcbBanco001"), [] { return std::make_unique<TcbBanco001>(); });
    RegisterClass(QStringLiteral("TcbBanco004"), [] { return std::make_unique<TcbBanco004>(); });
    RegisterClass(QStringLiteral("TcbBanco275"), [] { return std::make_unique<TcbBanco275>(); });
    RegisterClass(QStringLiteral("TcbBanco356"), [] { return std::make_unique<TcbBanco356>(); });
    RegisterClass(QStringLiteral("TcbBanco033"), [] { return std::make_unique<TcbBanco033>(); });
    RegisterClass(QStringLiteral("TcbBanco341"), [] { return std::make_unique<TcbBanco341>(); });
    RegisterClass(QStringLiteral("TcbBanco453"), [] { return std::make_unique<TcbBanco453>(); });
    RegisterClass(QStringLiteral("TcbBanco422"), [] { return std::make_unique<TcbBanco422>(); });
    RegisterClass(QStringLiteral("TcbBanco399"), [] { return std::make_unique<TcbBanco399>(); });
    RegisterClass(QStringLiteral("TcbBanco479"), [] { return std::make_unique<TcbBanco479>(); });
    RegisterClass(QStringLiteral("TcbBanco409"), [] { return std::make_unique<TcbBanco409>(); });
    RegisterClass(QStringLiteral("TcbBanco347"), [] { return std::make_unique<TcbBanco347>(); });
    RegisterClass(QStringLiteral("TcbBanco653"), [] { return std::make_unique<TcbBanco653>(); });
    RegisterClass(QStringLiteral("TcbBanco745"), [] { return std::make_unique<TcbBanco745>(); });
    RegisterClass(QStringLiteral("TcbBanco748"), [] { return std::make_unique<TcbBanco748>(); });
    RegisterClass(QStringLiteral("TcbBanco756"), [] { return std::make_unique<TcbBanco756>(); });
    RegisterClass(QStringLiteral("TcbBanco104"), [] { return std::make_unique<TcbBanco104>(); });
    RegisterClass(QStringLiteral("TcbBanco246"), [] { return std::make_unique<TcbBanco246>(); });
    RegisterClass(QStringLiteral("TcbBanco212"), [] { return std::make_unique<TcbBanco212>(); });
    RegisterClass(QStringLiteral("TcbBanco643"), [] { return std::make_unique<TcbBanco643>(); });
    RegisterClass(QStringLiteral("TcbBanco224"), [] { return std::make_unique<TcbBanco224>(); });
    RegisterClass(QStringLiteral("TcbBanco021"), [] { return std::make_unique<TcbBanco021>(); });
    RegisterClass(QStringLiteral("TcbBanco604"), [] { return std::make_unique<TcbBanco604>(); });
    RegisterClass(QStringLiteral("TcbBanco329"), [] { return std::make_unique<TcbBanco329>(); });
    RegisterClass(QStringLiteral("TcbBanco457"), [] { return std::make_unique<TcbBanco457>(); });
    RegisterClass(QStringLiteral("TcbBanco094"), [] { return std::make_unique<TcbBanco094>(); });
    RegisterClass(QStringLiteral("TcbBanco274"), [] { return std::make_unique<TcbBanco274>(); });
    RegisterClass(QStringLiteral("TcbBanco594"), [] { return std::make_unique<TcbBanco594>(); });
    RegisterClass(QStringLiteral("TcbBanco133"), [] { return std::make_unique<TcbBanco133>(); });
    RegisterClass(QStringLiteral("TcbBanco336"), [] { return std::make_unique<TcbBanco336>(); });
    RegisterClass(QStringLiteral("TcbBanco208"), [] { return std::make_unique<TcbBanco208>(); });
    // A further bank needs two edits: its cbCob header among the includes, because make_unique
    // needs the complete class, and a line in this function, because including the header does not
    // make this function register it.
    RegisterClass(QStringLiteral("TcbBanco637"), [] { return std::make_unique<TcbBanco637>(); });
}

}  // namespace cb

// Registers the bank-rule classes, once, in the order the component has always used.

#include "cbCob001.h"
#include "cbCob004.h"
#include "cbCob021.h"
#include "cbCob033.h"
#include "cbCob094.h"
#include "cbCob104.h"
#include "cbCob133.h"
#include "cbCob208.h"
#include "cbCob212.h"
#include "cbCob224.h"
#include "cbCob237.h"
#include "cbCob246.h"
#include "cbCob274.h"
#include "cbCob275.h"
#include "cbCob329.h"
#include "cbCob336.h"
#include "cbCob341.h"
#include "cbCob347.h"
#include "cbCob356.h"
#include "cbCob399.h"
#include "cbCob409.h"
#include "cbCob422.h"
#include "cbCob453.h"
#include "cbCob457.h"
#include "cbCob479.h"
#include "cbCob594.h"
#include "cbCob604.h"
#include "cbCob637.h"
#include "cbCob643.h"
#include "cbCob653.h"
#include "cbCob707.h"
#include "cbCob745.h"
#include "cbCob748.h"
#include "cbCob756.h"

namespace cb {

void RegistrarBancos()
{
    RegisterClass(QStringLiteral("TcbBanco707"), [] { return std::make_unique<TcbBanco707>(); });
    RegisterClass(QStringLiteral("TcbBanco237"), [] { return std::make_unique<TcbBanco237>(); });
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
    RegisterClass(QStringLiteral("TcbBanco637"), [] { return std::make_unique<TcbBanco637>(); });
}

}  // namespace cb

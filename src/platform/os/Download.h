#pragma once

#include <QString>

namespace os {

// Fetches the address into the file (replaced only when the whole answer arrived). An answer
// outside 200-299 raises EHTTPError with its status; a transport failure raises
// net::EHttpTransportError.
void downloadFile(const QString& url, const QString& fileName, int timeoutMs = 60000);

}  // namespace os

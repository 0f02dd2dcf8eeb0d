#pragma once

// The tax authority's status codes that deny a document's use. A denied document keeps its
// number and key at the authority for good: it never goes back to typing, where it could be
// edited and sent again under the same number.

// 110 and 301-303 deny the use; 205 answers that the document is denied in the authority's base.
inline bool CodigoDenegacao(int cStat) {
    switch (cStat) {
    case 110:
    case 205:
    case 301:
    case 302:
    case 303: return true;
    default: return false;
    }
}

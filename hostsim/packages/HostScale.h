#pragma once

// Manifests by the hundred thousand, for the list's benchmark and for the demo host on a large
// database (hostsim/tools: kevra-scale-db).

namespace db {
class SqliteConnection;
}

namespace hostsim {

// Copies of the demo's six manifests of company 1 (typing, pending, authorised, denied,
// cancelled, closed) with the rows that hang on each (documents, drivers, seals, route,
// insurance, contractors), numbered on from 100001 and keeping the originals' dates, so that
// all of them fall in the list's default period. Runs in SQLite itself on the connection's
// files; returns the number of manifests the database then holds.
int seedManifestsAtScale(db::SqliteConnection& connection, int count);

}  // namespace hostsim

// The "archives ready" flag: set by start-up once every archive is open. The
// table readers parse a table only while it is set, so nothing reads from an
// archive that failed to open.
#pragma once

void SetArchivesReady(bool ready);
bool ArchivesReady();

#pragma once
// What both entry dialogs check before they store a new person, and what
// they say when one cannot be stored.

#include <cstdint>

#include "foundation/String.h"

class DbConnection;

// New records take IDs up to this one, which the tree holds as 32-bit
// numbers. A volume's AUTOINCREMENT never gives an ID below the greatest it
// ever gave: once that reaches the limit (only another tool gets it there),
// the volume takes no new person until a renumbering brings it down.
const int64_t kGreatestRecordId = 2147483647;

// Why an add, or a renumbering, was refused at that limit; said after the
// failure's own text.
extern const wchar_t kIdLimitReason[];

// Whether the volume's table has an ID within kGreatestRecordId left for one
// more record: SQLITE_OK with `fits` set, or SQLite's result when its IDs
// could not be read (that read meets the pages where new records go).
int CheckNextId(DbConnection& db, const wchar_t* volume, bool& fits);

// "保存失败！" for an add that failed with SQLite's `result`; where the file
// is damaged, with what that means for the user.
String AddFailedMessage(int result);

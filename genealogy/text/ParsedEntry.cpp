/*
 * Sets a new or reused record to empty, kinship code -1.
 */
#include "genealogy/text/ParsedEntry.h"

ParsedEntry::ParsedEntry() : kinshipCode(-1), seeTable(0)
{
}

void ParsedEntry::Reset()
{
    *this = ParsedEntry();
}

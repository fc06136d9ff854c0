#pragma once
// A read cursor over one query on a DbConnection: prepared and standing on the
// first row, stepped to the end, with typed column access.

struct sqlite3_stmt;
class ByteBuffer;
class DbConnection;
class String;

class DbStatement {
public:
    explicit DbStatement(DbConnection& connection);
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    // Compiles the query and steps to its first row (IsEof for an empty result).
    bool Prepare(const wchar_t* sql);
    bool PrepareFormat(const wchar_t* format, ...);
    void Finalize();
    // To the next row; a failed step finalizes the statement and returns false.
    bool Step();
    bool IsEof() const { return eof; }
    int ColumnCount() const { return columnCount; }

    // 1 integer, 2 float, 3 text, 4 BLOB, 5 NULL; -1 without a statement or for
    // an index outside the row.
    int ColumnType(int index) const;
    // The default for NULL only; 0 without a statement or outside the row.
    int GetInt(int index, int defaultValue) const;
    // GetInt at the column's stored width: record IDs need all 64 bits.
    long long GetInt64(int index, long long defaultValue) const;
    // Valid until the next step; null for NULL.
    const wchar_t* GetText(int index) const;
    // GetText as a String: empty for NULL.
    String GetString(int index) const;
    // Empties the buffer, then copies the BLOB; false when there are no bytes.
    bool GetBlob(int index, ByteBuffer& buffer) const;

private:
    DbConnection* connection;
    sqlite3_stmt* stmt;
    bool eof;
    int columnCount;
};

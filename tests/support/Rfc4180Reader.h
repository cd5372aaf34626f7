#pragma once
// A strict RFC 4180 reader for tests: what a spreadsheet makes of a CSV file.
#include <string>
#include <vector>

namespace mivora::test {

using Row = std::vector<std::string>;

// An RFC 4180 reader: quoted fields with doubled quotes inside, records ended by
// CRLF (or LF). False on anything the grammar does not allow.
inline bool ParseCsv(const std::string& text, std::vector<Row>& rows) {
    rows.clear();
    Row row;
    std::string field;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= n) return false;  // unterminated quote
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            if (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') return false;
        } else {
            while (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') return false;  // a quote inside an unquoted field
                field += text[i++];
            }
        }
        row.push_back(field);
        field.clear();
        if (i >= n) return false;  // every record ends with a line end
        if (text[i] == ',') {
            ++i;
            if (i >= n) return false;
            continue;
        }
        if (text[i] == '\r') {
            if (i + 1 >= n || text[i + 1] != '\n') return false;
            ++i;
        }
        ++i;
        rows.push_back(row);
        row.clear();
    }
    return row.empty();
}

}  // namespace mivora::test

// A small RFC 4180 reader: records of fields, quoted fields with doubled
// quotes and embedded line breaks, CR LF or LF line ends. It also tells
// whether the text ended with a complete record (a line end after the last).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using CsvRecord = std::vector<std::string>;

struct CsvText {
    std::vector<CsvRecord> records;
    bool endsWithLineEnd = true;        // false: the last record was cut off
    bool wellFormed = true;             // false: a quote in the wrong place or an unterminated quote
    std::vector<std::string> lineEnds;  // each record's line end as found ("\n" or "\r\n")
};

inline CsvText parseCsv(const std::string& text) {
    CsvText csv;
    CsvRecord record;
    std::string field;
    bool quoted = false, fieldStarted = false, afterQuote = false;
    auto endField = [&] {
        record.push_back(field);
        field.clear();
        fieldStarted = afterQuote = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                quoted = false, afterQuote = true;
            continue;
        }
        if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            csv.lineEnds.push_back(c == '\r' ? "\r\n" : "\n");
            if (c == '\r') ++i;
            endField();
            csv.records.push_back(record);
            record.clear();
        } else {
            if (c == '"' || afterQuote) csv.wellFormed = false;
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) csv.wellFormed = false;
    if (fieldStarted || !record.empty() || !field.empty()) {
        endField();
        csv.records.push_back(record);
        csv.endsWithLineEnd = false;
    }
    return csv;
}

inline std::string fileContents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

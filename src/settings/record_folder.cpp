/*
 * Sums the sizes of a folder's entries, and formats a byte count as megabytes in a general number
 * format with the locale's decimal point.
 */
#include "settings/record_folder.h"

#include "platform/files.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora {

std::int64_t folderSize(const Files& files, const std::string& name, bool recursive) {
    // A trailing '/' is added only when it is missing, so "Record" and "Record/" list the same
    // folder.
    const std::string folder = (!name.empty() && name.back() == '/') ? name : name + "/";
    std::int64_t total = 0;
    for (const FolderEntry& entry : files.listFolder(folder)) {
        total += static_cast<std::int64_t>(entry.size);
        // The size of a folder's own entry is always counted. Folders whose names start with '.'
        // are not descended into, which also keeps "." and ".." from recursing.
        if (entry.isFolder && recursive && !entry.name.empty() && entry.name.front() != '.')
            total += folderSize(files, folder + entry.name, recursive);
    }
    return total;
}

QString generalFloatText(long double value) {
    constexpr int kDigits = 15;
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Round to 15 significant digits: "d.dddddddddddddde[+-]x".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kDigits - 1, value);
    std::string text = buffer;
    const bool negative = text.front() == '-';
    if (negative)
        text.erase(0, 1);
    const auto e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    // For 1536 the text is 1.53600000000000e+03: digits become "1536" after the zeros are dropped,
    // and the exponent is 3.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const QString separator = QLocale().decimalPoint();
    QString out = negative ? QStringLiteral("-") : QString();
    // Exponents below -4, or from 15 up, use the E form: 0.000012 gives 1.2E-5, with the locale's
    // separator.
    if (exponent < -4 || exponent >= kDigits) {
        out += QChar::fromLatin1(digits[0]);
        if (digits.size() > 1)
            out += separator + QString::fromLatin1(digits.substr(1));
        out += QStringLiteral("E");
        if (exponent < 0)
            out += QStringLiteral("-");
        out += QString::number(std::abs(exponent));
        return out;
    }
    // 0.5 has exponent -1 and gives "0", the separator, no padding zeros, then "5".
    if (exponent < 0) {
        out += QStringLiteral("0") + separator + QString(-exponent - 1, QLatin1Char('0')) +
               QString::fromLatin1(digits);
        return out;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // 1536 fills all four whole places, so it prints as 1536 with no separator.
    if (digits.size() <= whole) {
        out += QString::fromLatin1(digits) +
               QString(static_cast<qsizetype>(whole - digits.size()), QLatin1Char('0'));
        return out;
    }
    out +=
        QString::fromLatin1(digits.substr(0, whole)) + separator + QString::fromLatin1(digits.substr(whole));
    return out;
}

QString megabytesText(std::int64_t bytes) {
    // 1,610,612,736 bytes divided by 1,048,576 gives "1536 MBytes".
    return generalFloatText(static_cast<long double>(bytes) / 1048576.0L) + QStringLiteral(" MBytes");
}

} // namespace velmora

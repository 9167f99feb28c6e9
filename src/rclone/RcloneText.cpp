#include "rclone/RcloneText.h"

#include <QRegularExpression>

namespace {

constexpr qsizetype kMaxReason = 300;

// Names that hold secrets in a query, a form, a JSON answer or a config line.
constexpr char kSecretNames[] =
    R"((?:access_token|refresh_token|id_token|token|bearer_token|client_secret|secret|password|pass|)"
    R"(passwd|key|api_key|apikey|sig|signature|code|auth|authorization|credential|x-amz-[a-z-]+))";

struct Rule
{
    QRegularExpression pattern;
    QString replacement;
};

const QList<Rule> &rules()
{
    static const QList<Rule> list = [] {
        const QString names = QString::fromLatin1(kSecretNames);
        const auto ci = QRegularExpression::CaseInsensitiveOption;
        return QList<Rule>{
            // scheme://user:password@host
            {QRegularExpression(QStringLiteral(R"(([a-z][a-z0-9+.-]*://)[^/\s@"']*@)"), ci),
             QStringLiteral("\\1***@")},
            // ?name=value&... in an address or a form
            {QRegularExpression(u"([?&;]" + names + u"=)[^&\\s\"'<>]*", ci), QStringLiteral("\\1***")},
            // "name": "value" or "name":{...} in JSON
            {QRegularExpression(u"(\"" + names + u"\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|\\{[^}]*\\})", ci),
             QStringLiteral("\\1\"***\"")},
            // name = value, as a config line shows it
            {QRegularExpression(u"(\\b" + names + u"\\s+=\\s+)\\S+", ci), QStringLiteral("\\1***")},
            // Authorization: Bearer xyz / Basic xyz
            {QRegularExpression(QStringLiteral(R"(\b(Bearer|Basic|OAuth)\s+[A-Za-z0-9._~+/=-]+)"), ci),
             QStringLiteral("\\1 ***")},
        };
    }();
    return list;
}

bool mentions(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString redactRcloneText(const QString &text)
{
    QString out = text.simplified();
    for (const Rule &rule : rules())
        out.replace(rule.pattern, rule.replacement);
    if (out.size() > kMaxReason)
        out = out.left(kMaxReason - 3) + u"...";
    return out;
}

QString rcloneLastWords(const QString &output)
{
    static const QRegularExpression stamp(QStringLiteral(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\s+)"));
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = *it;
        line.remove(stamp);
        if (!line.trimmed().isEmpty())
            return redactRcloneText(line);
    }
    return {};
}

RcloneFailure classifyRcloneError(const QString &text)
{
    if (mentions(text, {"didn't find section in config file", "config file not found", "unknown remote",
                        "couldn't find remote", "not found in config"}))
        return RcloneFailure::NoRemote;
    if (mentions(text, {"no space left", "insufficient storage", "insufficient_space", "quota", "507 ",
                        "disk full", "storage full", "not enough space"}))
        return RcloneFailure::Full;
    if (mentions(text, {"401", "unauthorized", "unauthenticated", "invalid_grant", "invalid_client",
                        "couldn't fetch token", "token expired", "unable to authenticate", "authentication",
                        "permission denied", "access denied", "403 forbidden", "unable to decrypt"}))
        return RcloneFailure::Credentials;
    if (mentions(text, {"file name too long", "invalid name", "invalid argument", "not allowed", "too large",
                        "file size", "unsupported media", "415 "}))
        return RcloneFailure::Refused;
    return RcloneFailure::Transient;
}

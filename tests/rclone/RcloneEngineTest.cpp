#include "rclone/RcloneCommand.h"
#include "rclone/RcloneDaemon.h"
#include "rclone/RcloneNames.h"
#include "rclone/RcloneRemote.h"
#include "support/RcloneWorld.h"
#include "support/TestEnvironment.h"
#include "support/TestText.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(RcloneNamesTest, ATakenNameGetsTheFirstFreeNumberWhateverItsCase)
{
    RcloneNames names({u"a.jpg"_s, u"IMG"_s, u"b (1).png"_s});
    EXPECT_EQ(names.claim(u"a.jpg"_s), u"a (1).jpg");
    EXPECT_EQ(names.claim(u"A.JPG"_s), u"A (2).JPG");
    EXPECT_EQ(names.claim(u"b.png"_s), u"b.png");
    EXPECT_EQ(names.claim(u"b.png"_s), u"b (2).png");
    EXPECT_EQ(names.claim(u"IMG"_s), u"IMG (1)");
    EXPECT_EQ(names.claim(u".hidden"_s), u".hidden");
    EXPECT_EQ(names.claim(u".hidden"_s), u".hidden (1)");

    EXPECT_EQ(RcloneNames::folderPath(u" /Trips//2024/ "_s), u"Trips/2024");
    EXPECT_EQ(RcloneNames::folderPath(QString()), u"");
    EXPECT_FALSE(RcloneNames::folderPath(u"Trips/../../etc"_s));
    EXPECT_FALSE(RcloneNames::folderPath(u"./x"_s));
    EXPECT_FALSE(RcloneNames::folderPath(u"a\nb"_s));
}

TEST(RcloneTextTest, SecretsAreCutFromWhatRcloneSays)
{
    const QString said = QStringLiteral(
        "Put \"https://bob:hunter2@dav.example/x.jpg?access_token=AT-123&sig=SIG-9&name=ok\": 401 "
        "{\"refresh_token\":\"RT-456\",\"token\":{\"access_token\":\"AT-789\"}} Authorization: Bearer BR-000 "
        "pass = OBSC-111");
    const QString out = redactRcloneText(said);
    for (const char *secret : {"hunter2", "AT-123", "SIG-9", "RT-456", "AT-789", "BR-000", "OBSC-111"})
        EXPECT_FALSE(out.contains(QLatin1String(secret))) << secret << " in " << qPrintable(out);
    EXPECT_TRUE(out.contains(u"name=ok")) << qPrintable(out);
    EXPECT_LE(redactRcloneText(QString(1000, u'x')).size(), 300);

    EXPECT_EQ(classifyRcloneError(u"couldn't list files: Unauthorized: 401 Unauthorized"_s),
              RcloneFailure::Credentials);
    EXPECT_EQ(classifyRcloneError(u"write /x: no space left on device"_s), RcloneFailure::Full);
    EXPECT_EQ(classifyRcloneError(u"didn't find section in config file"_s), RcloneFailure::NoRemote);
    EXPECT_EQ(classifyRcloneError(u"dial tcp 127.0.0.1:1: connect: connection refused"_s),
              RcloneFailure::Transient);
}

class RcloneRemoteTest : public ::testing::TestWithParam<const char *>
{
protected:
    TestEnvironment env;
    RcloneWorld world{env.root()};
    RcloneDaemon daemon{world.setup()};
};

TEST_P(RcloneRemoteTest, PutNewStoresOnceAndNeverReplacesAnotherFile)
{
    const QString remoteName = QString::fromLatin1(GetParam());
    ASSERT_TRUE(daemon.start()) << qPrintable(daemon.failure());
    const RcloneRemote remote(daemon, remoteName);
    RcloneRemote::Facts facts;
    ASSERT_TRUE(remote.facts(&facts).ok);
    EXPECT_TRUE(facts.canMove);

    const QString folder = u"Trips/2024"_s;
    ASSERT_TRUE(remote.makeFolder(folder).ok);
    // A scratch copy cut off by an earlier kill is the job's own: replaced.
    const QString there = world.folderOf(remoteName) + u'/' + folder;
    env.writeFile(QDir(env.root()).relativeFilePath(there) + u"/.flazz-j-1.partial", "half");

    using Put = RcloneRemote::Put;
    // What putNew says it did with `bytes`; nothing when it failed or said nothing.
    const auto putNew = [&](const QByteArray &bytes, const QString &scratch) -> std::optional<Put> {
        Put put = Put(-1);
        const RcloneResult r = remote.putNew(folder, u"été.jpg"_s, scratch, bytes, facts, &put);
        EXPECT_TRUE(r.ok) << qPrintable(r.error);
        return r.ok && put != Put(-1) ? std::optional(put) : std::nullopt;
    };
    const QByteArray first(200000, 'a');
    EXPECT_EQ(putNew(first, u".flazz-j-1.partial"_s), Put::Stored);
    // Sent again after a kill: found, not copied twice.
    EXPECT_EQ(putNew(first, u".flazz-j-1.partial"_s), Put::Stored);
    // Another photo under that name leaves the file alone. (Without a hash
    // on the remote, as over WebDAV, sizes tell photos apart.)
    const QByteArray second(200001, 'b');
    EXPECT_EQ(putNew(second, u".flazz-j-2.partial"_s), Put::Taken);
    EXPECT_EQ(world.filesIn(remoteName, folder), QStringList{u"été.jpg"_s});
    EXPECT_EQ(readBytes(there + u"/été.jpg"), first);

    // A file that took the decided name after the job was queued: the photo
    // takes the next name free of it and of the job's other names.
    QStringList renames;
    QString arrived;
    const RcloneResult r = remote.deliver(
        folder, u"été.jpg"_s, u".flazz-j-2.partial"_s, second, [] { return QStringList{u"été (1).jpg"_s}; },
        [&](const QString &name) { renames << name; }, &arrived);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(arrived, u"été (2).jpg");
    EXPECT_EQ(renames, QStringList{arrived});
    EXPECT_EQ(readBytes(there + u"/été (2).jpg"), second);

    QList<RcloneEntry> entries;
    ASSERT_TRUE(remote.list({}, &entries, true).ok);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().name, u"Trips");
    EXPECT_TRUE(remote.list(u"nowhere"_s, &entries).ok);
    EXPECT_TRUE(entries.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(LocalAndWebdav, RcloneRemoteTest, ::testing::Values("photos", "dav"));

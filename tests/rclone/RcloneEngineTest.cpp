#include "rclone/RcloneCommand.h"
#include "rclone/RcloneDaemon.h"
#include "rclone/RcloneNames.h"
#include "rclone/RcloneRemote.h"
#include "support/RcloneWorld.h"
#include "support/TestEnvironment.h"
#include "support/TestText.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(RcloneNamesTest, ATakenNameGetsTheFirstFreeNumberWhateverItsCase)
{
    RcloneNames names({QStringLiteral("a.jpg"), QStringLiteral("IMG"), QStringLiteral("b (1).png")});
    EXPECT_EQ(names.claim(QStringLiteral("a.jpg")), u"a (1).jpg");
    EXPECT_EQ(names.claim(QStringLiteral("A.JPG")), u"A (2).JPG");
    EXPECT_EQ(names.claim(QStringLiteral("b.png")), u"b.png");
    EXPECT_EQ(names.claim(QStringLiteral("b.png")), u"b (2).png");
    EXPECT_EQ(names.claim(QStringLiteral("IMG")), u"IMG (1)");
    EXPECT_EQ(names.claim(QStringLiteral(".hidden")), u".hidden");
    EXPECT_EQ(names.claim(QStringLiteral(".hidden")), u".hidden (1)");

    EXPECT_EQ(RcloneNames::folderPath(QStringLiteral(" /Trips//2024/ ")), u"Trips/2024");
    EXPECT_EQ(RcloneNames::folderPath(QString()), u"");
    EXPECT_FALSE(RcloneNames::folderPath(QStringLiteral("Trips/../../etc")));
    EXPECT_FALSE(RcloneNames::folderPath(QStringLiteral("./x")));
    EXPECT_FALSE(RcloneNames::folderPath(QStringLiteral("a\nb")));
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

    EXPECT_EQ(classifyRcloneError(QStringLiteral("couldn't list files: Unauthorized: 401 Unauthorized")),
              RcloneFailure::Credentials);
    EXPECT_EQ(classifyRcloneError(QStringLiteral("write /x: no space left on device")), RcloneFailure::Full);
    EXPECT_EQ(classifyRcloneError(QStringLiteral("didn't find section in config file")),
              RcloneFailure::NoRemote);
    EXPECT_EQ(classifyRcloneError(QStringLiteral("dial tcp 127.0.0.1:1: connect: connection refused")),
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

    const QString folder = QStringLiteral("Trips/2024");
    ASSERT_TRUE(remote.makeFolder(folder).ok);
    // A scratch copy cut off by an earlier kill is the job's own: replaced.
    const QString there = QDir(env.root()).relativeFilePath(world.folderOf(remoteName)) + u'/' + folder;
    env.writeFile(there + u"/.flazz-j-1.partial", "half");

    const QByteArray first(200000, 'a');
    RcloneRemote::Put put = RcloneRemote::Put::Taken;
    RcloneResult r = remote.putNew(folder, QStringLiteral("été.jpg"), QStringLiteral(".flazz-j-1.partial"),
                                   first, facts, &put);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(put, RcloneRemote::Put::Stored);
    // Sent again after a kill: found, not copied twice.
    r = remote.putNew(folder, QStringLiteral("été.jpg"), QStringLiteral(".flazz-j-1.partial"), first, facts,
                      &put);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(put, RcloneRemote::Put::Stored);
    // Another photo under that name leaves the file alone. (Without a hash
    // on the remote, as over WebDAV, sizes tell photos apart.)
    const QByteArray second(200001, 'b');
    r = remote.putNew(folder, QStringLiteral("été.jpg"), QStringLiteral(".flazz-j-2.partial"), second, facts,
                      &put);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(put, RcloneRemote::Put::Taken);

    EXPECT_EQ(world.filesIn(remoteName, folder), QStringList{QStringLiteral("été.jpg")});
    EXPECT_EQ(readBytes(env.path(there + u"/été.jpg")), first);

    // A file that took the decided name after the job was queued: the photo
    // takes the next name free of it and of the job's other names.
    QStringList renames;
    QString arrived;
    r = remote.deliver(
        folder, QStringLiteral("été.jpg"), QStringLiteral(".flazz-j-2.partial"), second,
        [] { return QStringList{QStringLiteral("été (1).jpg")}; },
        [&](const QString &name) { renames << name; }, &arrived);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(arrived, u"été (2).jpg");
    EXPECT_EQ(renames, QStringList{arrived});
    EXPECT_EQ(readBytes(env.path(there + u"/été (2).jpg")), second);

    QList<RcloneEntry> entries;
    ASSERT_TRUE(remote.list({}, &entries, true).ok);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().name, u"Trips");
    EXPECT_TRUE(remote.list(QStringLiteral("nowhere"), &entries).ok);
    EXPECT_TRUE(entries.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(LocalAndWebdav, RcloneRemoteTest, ::testing::Values("photos", "dav"));

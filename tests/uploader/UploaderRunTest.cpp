#include "UploaderWorld.h"

#include "photoset/PrepareImage.h"
#include "platform/CompanionWindow.h"
#include "uploader/FlickrUpload.h"
#include "uploader/QueuedUploader.h"
#include "uploader/UploadProgress.h"
#include "webkit/ToolkitError.h"

#include "support/RepeatedKills.h"
#include "support/TaggedPhoto.h"
#include "support/TestText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QTest>

#include <mutex>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kDropbox = u"Dropbox"_s;
const QString kFlickr = u"Flickr"_s;
const QString kDropboxStore = u"DropboxContent"_s;
const QString kFlickrStore = u"FlickrUpload"_s;

UploadJobSpec job(const QString &service, const QStringList &photos, int size = 0)
{
    UploadJobSpec s;
    s.service = ServiceId::fromText(service);
    s.token = service == kDropbox ? QString::fromLatin1(UploaderWorld::kDropboxToken)
                                  : QString::fromLatin1(UploaderWorld::kFlickrToken);
    s.tokenSecret = service == kDropbox ? QString::fromLatin1(UploaderWorld::kDropboxSecret) : QString();
    s.items = uncheckedItems(photos);
    s.uploadSize = size;
    s.target = service == kDropbox ? u"Trip (2013)"_s : QString();
    return s;
}

// Hands photos to the uploader as the Dropbox button does, with the world's sign-in.
QString handOver(QueuedUploader &uploader, const QStringList &photos, int size, const QString &target)
{
    return uploader.UploadToDropBox(QString::fromLatin1(UploaderWorld::kDropboxToken),
                                    QString::fromLatin1(UploaderWorld::kDropboxSecret), photos.join(u'\t'),
                                    size, target);
}

// The bytes Dropbox kept for a photo sent there.
QByteArray onDropbox(const UploaderWorld &world, const QueuedPhoto &photo)
{
    return world.store.fileBytes(kDropboxStore, u"1001"_s + photo.remoteId);
}

QStringList sortedHashes(const QList<QByteArray> &blobs)
{
    QStringList out;
    for (const QByteArray &b : blobs)
        out << QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex());
    out.sort();
    return out;
}

// The same, of the files' bytes.
QStringList sortedHashes(const QStringList &files)
{
    QList<QByteArray> blobs;
    for (const QString &file : files)
        blobs << readBytes(file);
    return sortedHashes(blobs);
}

} // namespace

// Size 0 sends the files' own bytes, into the chosen folder, signed as the
// service checks; a taken name gives the service's renamed copy.
TEST(Uploader, OriginalBytesReachDropboxAndATakenNameGetsTheRenamedCopy)
{
    UploaderWorld world;
    const QStringList photos = world.makePhotos(3);
    world.store.keepFile(kDropboxStore, u"1001/Trip (2013)/photo 2.jpg"_s, jpegBytes(40, 30, 99));
    const QString id = world.queue().addJob(job(kDropbox, photos));

    ASSERT_TRUE(world.runUploader());
    const QList<QueuedPhoto> done = world.queue().photos(id);
    EXPECT_EQ(states(done), QStringList(3, u"sent"_s));
    EXPECT_EQ(done[0].remoteId, u"/Trip (2013)/photo 1.jpg");
    EXPECT_EQ(done[1].remoteId, u"/Trip (2013)/photo 2 (1).jpg");
    EXPECT_EQ(world.queue().job(id).state, u"ended");
    EXPECT_TRUE(world.queue().job(id).token.isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(onDropbox(world, done[i]), readBytes(photos[i]));
}

// Scaled on the way, in the photo's format, the original left as it was;
// the caption comes from the remarks and the photo carries its machine tag.
TEST(Uploader, FlickrGetsScaledCopiesWithCaptionsAndOriginalsStayUntouched)
{
    UploaderWorld world;
    const QStringList photos = world.makePhotos(2, 400, 300);
    const QByteArray before = readBytes(photos[0]);
    UploadJobSpec s = job(kFlickr, photos, 100);
    s.items[0].remarks = u"Sunset über the bay"_s;
    const QString id = world.queue().addJob(s);

    ASSERT_TRUE(world.runUploader());
    const QList<QueuedPhoto> done = world.queue().photos(id);
    ASSERT_EQ(states(done), QStringList(2, u"sent"_s));
    EXPECT_EQ(readBytes(photos[0]), before);

    const QJsonObject kept = world.store.state(kFlickrStore).value(u"photos").toObject();
    const QJsonObject first = kept.value(done[0].remoteId).toObject();
    EXPECT_EQ(first.value(u"title").toString(), u"Sunset über the bay");
    EXPECT_EQ(first.value(u"tags").toString(), FlickrUpload::machineTag(done[0]));
    const QImage arrived =
        QImage::fromData(world.store.fileBytes(kFlickrStore, first.value(u"file").toString()));
    EXPECT_EQ(arrived.size(), QSize(100, 75));
    EXPECT_EQ(world.store.fileBytes(kFlickrStore, first.value(u"file").toString()),
              PrepareImage(photos[0], 100));
}

// The uploader killed at random moments and started again delivers each photo
// exactly once: a photo that arrived but was never recorded as sent is found
// on the service (Flickr) or sent so that the service keeps one copy (Dropbox).
using KilledUploader = ::testing::TestWithParam<const char *>;

TEST_P(KilledUploader, DeliversEveryPhotoExactlyOnce)
{
    const QString service = QString::fromLatin1(GetParam());
    const bool dropbox = service == kDropbox;
    UploaderWorld world;
    StandinServer &server = dropbox ? world.dropboxServer : world.flickrServer;
    // Each answer lags behind the keeping of the photo, so kills often land
    // between the two.
    server.setFaults(dropbox ? "/1/files_put/" : "/services/upload/",
                     StandinFaults::late(std::chrono::milliseconds(120)));
    const QStringList photos = world.makePhotos(30);
    const QString id = world.queue().addJob(job(service, photos));

    // Three at a time, so that a job of 30 lasts long enough to be cut often.
    const int kills = killAtRandomMoments(
        [&] {
            return world.startUploader({u"--per-service"_s, u"3"_s});
        },
        [&] { return world.queue().job(id).state == u"ended"; }, 20131205, 30, 400, 60);
    ASSERT_TRUE(world.runUploader());
    EXPECT_GE(kills, 3);
    EXPECT_EQ(states(world.queue().photos(id)), QStringList(30, u"sent"_s));
    EXPECT_EQ(sortedHashes(world.kept(dropbox ? kDropboxStore : kFlickrStore)), sortedHashes(photos))
        << "kills: " << kills;
    qInfo("%d kills, %d requests for 30 photos", kills, int(server.requestCount()));
}

INSTANTIATE_TEST_SUITE_P(Services, KilledUploader, ::testing::Values("Dropbox", "Flickr"));

// An expired token stops the job with the service's reason and keeps every
// photo queued; the next sign-in to the service lets it go on.
TEST(Uploader, ExpiredTokenStopsTheJobUntilANewSignIn)
{
    UploaderWorld world;
    world.store.expireTokens(kDropbox);
    const QStringList photos = world.makePhotos(4);
    const QString id = world.queue().addJob(job(kDropbox, photos));

    ASSERT_TRUE(world.runUploader());
    const QueuedJob stopped = world.queue().job(id);
    EXPECT_EQ(stopped.state, u"stopped");
    EXPECT_EQ(stopped.reason, u"The access token has expired.");
    EXPECT_EQ(states(world.queue().photos(id)), QStringList(4, u"queued"_s));
    EXPECT_TRUE(world.store.files(kDropboxStore).isEmpty());
    const JobSummary summary = world.queue().summaries().constFirst();
    EXPECT_EQ(
        UploadTexts::notice(summary).toStdString(),
        "Uploading to Dropbox stopped: The access token has expired. 4 of 4 photos wait until you sign in to "
        "Dropbox again.");

    // Flazz hands over the next job with a fresh token; the uploader it
    // starts sends both.
    world.setToken(kDropbox, u"fresh"_s, u"fresh-secret"_s);
    QueuedUploader uploader(world.queuePath(), QStringLiteral(FLAZZ_UPLOADER), world.uploaderArguments());
    const QString second =
        uploader.UploadToDropBox(u"fresh"_s, u"fresh-secret"_s, photos.mid(0, 1).join(u'\t'), 0, u"Later"_s);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return world.queue().job(id).state == u"ended" && world.queue().job(second).state == u"ended";
        },
        30000));
    EXPECT_EQ(states(world.queue().photos(id)), QStringList(4, u"sent"_s));
    EXPECT_EQ(world.store.files(kDropboxStore).size(), 5);
}

// A 503 with Retry-After is waited out as asked, then the photo goes.
TEST(Uploader, RetryAfterIsHonoured)
{
    UploaderWorld world;
    world.dropboxServer.setFaults("/1/files_put/", StandinFaults::unavailable(2, 1));
    std::mutex mutex;
    QList<qint64> arrivals;
    world.dropboxServer.setListener([&](const StandinRequest &, int) {
        std::lock_guard lock(mutex);
        arrivals << QDateTime::currentMSecsSinceEpoch();
    });
    const QString id = world.queue().addJob(job(kDropbox, world.makePhotos(1)));

    ASSERT_TRUE(world.runUploader());
    EXPECT_EQ(states(world.queue().photos(id)), QStringList{u"sent"_s});
    std::lock_guard lock(mutex);
    ASSERT_EQ(arrivals.size(), 2);
    EXPECT_GE(arrivals[1] - arrivals[0], 1900);
}

// Transport failures and 5xx answers are retried with back-off; a service
// that keeps failing ends the photo with its reason.
TEST(Uploader, TransientFailuresAreRetriedThenGivenUp)
{
    UploaderWorld world;
    world.flickrServer.setFaults("/services/upload/", StandinFaults::serverError(502, 2));
    const QString ok = world.queue().addJob(job(kFlickr, world.makePhotos(1)));
    ASSERT_TRUE(world.runUploader());
    EXPECT_EQ(states(world.queue().photos(ok)), QStringList{u"sent"_s});
    const QList<StandinRequest> seen = world.flickrServer.requests();
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const StandinRequest &r) { return r.path == "/services/upload/"; }),
              3);

    // Every upload is read and then the connection drops without an answer.
    StandinFaults drop;
    drop.closeAbruptly = true;
    world.dropboxServer.setFaults("/1/files_put/", drop);
    const QString lost = world.queue().addJob(job(kDropbox, world.makePhotos(1)));
    ASSERT_TRUE(world.runUploader(60000, {u"--retry-base-ms"_s, u"10"_s}));
    const QueuedPhoto photo = world.queue().photos(lost).constFirst();
    EXPECT_EQ(photo.state, u"failed");
    EXPECT_EQ(photo.attempts, 7);
    EXPECT_FALSE(photo.reason.isEmpty());
    EXPECT_TRUE(world.store.files(kDropboxStore).isEmpty());
}

// A wrong signature stops a Dropbox job, which no photo of it can get past,
// but fails each Flickr photo with Flickr's reason; a photo the service
// refuses for itself fails alone and the job goes on.
TEST(Uploader, RefusalsStopTheJobOrFailThePhotoAsTheServiceSays)
{
    UploaderWorld world;
    world.config.dropbox.consumerSecret = u"wrongwrongwrong"_s;
    world.writeServices(u"ffffffffffffffff"_s);
    const QString dropbox = world.queue().addJob(job(kDropbox, world.makePhotos(2)));
    const QString flickr = world.queue().addJob(job(kFlickr, world.makePhotos(2)));
    ASSERT_TRUE(world.runUploader());
    EXPECT_EQ(world.queue().job(dropbox).state, u"stopped");
    EXPECT_EQ(world.queue().job(dropbox).reason, u"Invalid signature.");
    EXPECT_TRUE(world.store.files(kDropboxStore).isEmpty());
    EXPECT_EQ(states(world.queue().photos(flickr)), QStringList(2, u"failed"_s));
    EXPECT_EQ(world.queue().job(flickr).state, u"ended");
    EXPECT_EQ(world.queue().photos(flickr).at(0).reason, u"Invalid signature");

    world.writeServices();
    QStringList photos = world.makePhotos(2);
    photos.insert(1, world.env.writeFile(u"photos/notes.jpg"_s, "not a picture at all"));
    const QString id = world.queue().addJob(job(kFlickr, photos));
    ASSERT_TRUE(world.runUploader());
    EXPECT_EQ(states(world.queue().photos(id)), (QStringList{u"sent"_s, u"failed"_s, u"sent"_s}));
    EXPECT_EQ(world.queue().photos(id).at(1).reason, u"Filetype was not recognised");
}

// The companion's close lets the photos in flight finish and keeps the rest
// queued for the next start.
TEST(Uploader, CompanionCloseFinishesInFlightAndKeepsTheRest)
{
    UploaderWorld world;
    world.dropboxServer.setFaults("/1/files_put/", StandinFaults::late(std::chrono::milliseconds(400)));
    const QString id = world.queue().addJob(job(kDropbox, world.makePhotos(12)));

    const auto process = world.startUploader({u"--per-service"_s, u"2"_s});
    ASSERT_TRUE(world.dropboxServer.waitForRequests(2, 10000));
    ASSERT_TRUE(platform::closeCompanion(world.companion, 2000));
    ASSERT_TRUE(process->waitForFinished(10000));

    const QStringList after = states(world.queue().photos(id));
    EXPECT_EQ(after.count(u"sending"_s), 0);
    EXPECT_GE(after.count(u"sent"_s), 2);
    EXPECT_GE(after.count(u"queued"_s), 6);
    EXPECT_EQ(world.store.files(kDropboxStore).size(), after.count(u"sent"_s));

    ASSERT_TRUE(world.runUploader());
    EXPECT_EQ(states(world.queue().photos(id)), QStringList(12, u"sent"_s));
    EXPECT_EQ(world.store.files(kDropboxStore).size(), 12);
}

// The photo set's scaled copies go out as they are and are gone once sent,
// with nothing of them readable by others meanwhile; a copy that no longer
// matches what was written is not trusted, and its photo is scaled afresh.
TEST(Uploader, SendsThePhotoSetsCopiesAndScalesAfreshWhenOneIsDamaged)
{
    UploaderWorld world;
    const QStringList photos = world.makePhotos(2, 400, 300);
    // Copies unlike what scaling would make, to tell which was sent.
    const QByteArray copy0 = jpegBytes(100, 75, 71);
    const QByteArray copy1 = jpegBytes(100, 75, 72);
    QueuedUploader uploader(world.queuePath(), u"/nonexistent/flazz-uploader"_s);
    uploader.setPreparedCopies([&](const QString &path, int size, MetadataRule) {
        EXPECT_EQ(size, 100);
        return path == photos[0] ? copy0 : copy1;
    });
    const QString id = handOver(uploader, photos, 100, u"Trip (2013)"_s);
    const QList<QueuedPhoto> queued = world.queue().photos(id);
    ASSERT_EQ(queued.size(), 2);
    for (const QueuedPhoto &photo : queued) {
        ASSERT_FALSE(photo.prepared.isEmpty());
        EXPECT_EQ(QFileInfo(photo.prepared).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  QFileDevice::Permissions());
    }
    {
        QFile damaged(queued[1].prepared);
        ASSERT_TRUE(damaged.open(QIODevice::Append));
        damaged.write("x");
    }

    ASSERT_TRUE(world.runUploader());
    const QList<QueuedPhoto> done = world.queue().photos(id);
    ASSERT_EQ(states(done), QStringList(2, u"sent"_s));
    EXPECT_EQ(onDropbox(world, done[0]), copy0);
    EXPECT_EQ(onDropbox(world, done[1]), PrepareImage(photos[1], 100));
    EXPECT_FALSE(QFileInfo::exists(queued[0].prepared));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(queued[0].prepared).absolutePath())); // the job's folder too
}

// What leaves follows the metadata choice made when the job was queued: the
// photo's story without its secrets, the original's picture byte for byte;
// or everything, when the user chose so, whatever they choose afterwards.
TEST(Uploader, PhotosLeaveWithTheMetadataChosenWhenTheirJobWasQueued)
{
    UploaderWorld world;
    const QByteArray photo = tagged::jpeg(QSize(400, 300), 6);
    const QString path = world.env.writeFile(u"photos/harbour.jpg"_s, photo);
    bool keep = false;
    QueuedUploader uploader(world.queuePath(), u"/nonexistent/flazz-uploader"_s);
    uploader.setMetadataChoice([&keep] { return keep; });
    const auto queue = [&](int size) { return handOver(uploader, {path}, size, u"Trip (2013)"_s); };
    const QString original = queue(0);
    const QString scaled = queue(100);
    keep = true;
    const QString everything = queue(0);
    keep = false;

    ASSERT_TRUE(world.runUploader());
    const auto arrived = [&](const QString &id) {
        const QList<QueuedPhoto> done = world.queue().photos(id);
        return done.size() == 1 && done[0].state == u"sent" ? onDropbox(world, done[0]) : QByteArray();
    };
    for (const QString &id : {original, scaled}) {
        const QMap<QString, QString> keys = tagged::readBack(arrived(id));
        EXPECT_FALSE(keys.contains(u"Exif.GPSInfo.GPSLatitude"_s));
        EXPECT_FALSE(keys.contains(u"Exif.Photo.BodySerialNumber"_s));
        EXPECT_EQ(keys.value(u"Exif.Photo.DateTimeOriginal"_s), u"2026:07:14 19:42:05");
        EXPECT_TRUE(keys.contains(u"icc"_s));
    }
    EXPECT_EQ(tagged::scanData(arrived(original)), tagged::scanData(photo));
    EXPECT_EQ(QImage::fromData(arrived(scaled)).size(), QSize(75, 100));
    EXPECT_EQ(tagged::readBack(arrived(scaled)).value(u"Exif.Image.Orientation"_s), u"1");
    EXPECT_EQ(arrived(everything), photo);
}

// Photos handed to an open job while the uploader runs go out in that same
// job, after its own and with their remarks; the uploader waits for more
// until the job is sealed, then ends.
TEST(Uploader, AnOpenJobIsSentAsItFillsAndEndsOnceSealed)
{
    UploaderWorld world;
    const QStringList photos = world.makePhotos(3);
    UploadJobSpec s = job(kDropbox, {});
    s.open = true;
    const QString id = world.queue().addJob(s);
    world.queue().appendPhotos(id, uncheckedItems(photos.mid(0, 2)));

    const auto process = world.startUploader();
    const auto sentCount = [&] {
        int sent = 0;
        for (const QueuedPhoto &photo : world.queue().photos(id))
            sent += photo.state == u"sent";
        return sent;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentCount() == 2; }, 20000));
    EXPECT_FALSE(process->waitForFinished(600)); // waits for the rest
    EXPECT_EQ(world.queue().job(id).state, u"open");

    world.queue().appendPhotos(id, uncheckedItems(photos.mid(2), {u"three"_s}));
    world.queue().sealJob(id);
    ASSERT_TRUE(process->waitForFinished(20000));
    const QList<QueuedPhoto> done = world.queue().photos(id);
    EXPECT_EQ(states(done), QStringList(3, u"sent"_s));
    EXPECT_EQ(done[2].remoteId, u"/Trip (2013)/photo 3.jpg");
    EXPECT_EQ(done[2].remarks, u"three");
    EXPECT_EQ(world.queue().job(id).state, u"ended");
}

// What is sent is the file that was queued: a link put in a photo's place
// (to a private key here), a pipe (which would block the reader for ever)
// and a photo that grew are refused with the same reason, a photo touched
// without a change still goes, and so does the rest of the job. A device
// is refused when it is handed over.
TEST(Uploader, OnlyTheFilesThatWereQueuedAreSent)
{
    UploaderWorld world;
    const QStringList photos = world.makePhotos(5) << u"/dev/zero"_s;
    const QString secret = world.env.writeFile(u"private/id_rsa"_s, "-----BEGIN PRIVATE KEY-----");
    QueuedUploader uploader(world.queuePath(), u"/nonexistent/flazz-uploader"_s);
    const QString id = handOver(uploader, photos, 0, u"Trip (2013)"_s);

    ASSERT_TRUE(QFile::remove(photos[0]));
    ASSERT_TRUE(QFile::link(secret, photos[0]));
    ASSERT_TRUE(QFile::remove(photos[1]));
    ASSERT_EQ(QProcess::execute(u"mkfifo"_s, {photos[1]}), 0);
    {
        QFile grown(photos[2]);
        ASSERT_TRUE(grown.open(QIODevice::Append));
        grown.write("more");
    }
    QFile touched(photos[3]);
    ASSERT_TRUE(touched.open(QIODevice::ReadOnly));
    ASSERT_TRUE(
        touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));

    ASSERT_TRUE(world.runUploader());
    const QList<QueuedPhoto> done = world.queue().photos(id);
    EXPECT_EQ(states(done),
              (QStringList{u"failed"_s, u"failed"_s, u"failed"_s, u"sent"_s, u"sent"_s, u"failed"_s}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(done[i].reason, u"The photo changed after it was queued") << i;
    EXPECT_EQ(done[5].reason, u"It is not a photo file");
    EXPECT_EQ(sortedHashes(world.kept(kDropboxStore)), sortedHashes(photos.mid(3, 2)));
}

// A scaled copy that cannot be written is told while the job is handed
// over, and nothing is queued in its place.
TEST(Uploader, AScaledCopyThatCannotBeWrittenIsToldWhenQueued)
{
    UploaderWorld world;
    const QStringList photos = world.makePhotos(2, 400, 300);
    world.env.writeFile(u"data/Prepared"_s, "a file where the copies' folder goes");
    QueuedUploader uploader(world.queuePath(), u"/nonexistent/flazz-uploader"_s);
    uploader.setPreparedCopies([](const QString &, int, MetadataRule) { return jpegBytes(100, 75, 7); });
    EXPECT_THROW(handOver(uploader, photos, 100, u"Trip"_s), ToolkitError);
    EXPECT_TRUE(world.queue().allJobs().isEmpty());
}

// A server that answers one byte a second never falls silent; the deadline,
// which grows with the body, ends the attempt as a passing failure and the
// photo goes at the next one.
TEST(Uploader, ADrippingServerEndsAtTheDeadlineAndThePhotoGoesLater)
{
    UploaderWorld world;
    StandinFaults drip;
    drip.dripInterval = std::chrono::milliseconds(1000);
    drip.count = 1;
    world.dropboxServer.setFaults("/1/files_put/", drip);
    const QString id = world.queue().addJob(job(kDropbox, world.makePhotos(1)));

    ASSERT_TRUE(
        world.runUploader(60000, {u"--timeout-ms"_s, u"120000"_s, u"--deadline-base-ms"_s, u"1500"_s}));
    const QueuedPhoto photo = world.queue().photos(id).constFirst();
    EXPECT_EQ(photo.state, u"sent");
    EXPECT_EQ(photo.attempts, 1);
    EXPECT_EQ(world.store.files(kDropboxStore).size(), 1);
}

// Each data folder has an uploader of its own: two send at the same time.
TEST(Uploader, TwoDataFoldersSendAtOnce)
{
    UploaderWorld world;
    world.dropboxServer.setFaults("/1/files_put/", StandinFaults::late(std::chrono::milliseconds(200)));
    const QStringList photos = world.makePhotos(4);
    const QString first = world.queue().addJob(job(kDropbox, photos.mid(0, 2)));
    const QString otherPath = world.env.path(u"other/Uploads.db"_s);
    const QString second = [&] {
        UploadQueue other(otherPath);
        return other.addJob(job(kDropbox, photos.mid(2)));
    }();

    const auto a = world.startUploader();
    const auto b = world.startUploader({u"--queue"_s, otherPath});
    ASSERT_TRUE(world.dropboxServer.waitForRequests(2, 20000));
    ASSERT_TRUE(a->waitForFinished(30000));
    ASSERT_TRUE(b->waitForFinished(30000));
    EXPECT_EQ(world.queue().job(first).state, u"ended");
    EXPECT_EQ(UploadQueue(otherPath).job(second).state, u"ended");
    EXPECT_EQ(world.store.files(kDropboxStore).size(), 4);
}

// A killed copy leaves its lock file behind, empty when it died making it;
// the next copy must not step aside for it.
TEST(Uploader, ALockFileLeftByAKilledCopyDoesNotKeepTheQueueWaiting)
{
    UploaderWorld world;
    const QString id = world.queue().addJob(job(kDropbox, world.makePhotos(1)));
    QFile lock(platform::companionLockPath(QFileInfo(world.queuePath()).absolutePath()));
    QDir().mkpath(QFileInfo(lock).absolutePath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    ASSERT_TRUE(world.runUploader());
    EXPECT_EQ(world.queue().job(id).state, u"ended");
}

// An uploader that dies with photos left is noticed by the tray's watch,
// which says the photos wait for it and starts it again.
TEST(Uploader, TheTrayRestartsAnUploaderThatDied)
{
    UploaderWorld world;
    world.dropboxServer.setFaults("/1/files_put/", StandinFaults::late(std::chrono::milliseconds(300)));
    const QString id = world.queue().addJob(job(kDropbox, world.makePhotos(4)));
    {
        const auto process = world.startUploader({u"--per-service"_s, u"1"_s});
        ASSERT_TRUE(world.dropboxServer.waitForRequests(1, 20000));
        process->kill();
        process->waitForFinished();
    }

    RecordingNotices notices;
    QueuedUploader uploader(world.queuePath(), QStringLiteral(FLAZZ_UPLOADER), world.uploaderArguments());
    UploadWatch watch(world.queuePath(), notices);
    watch.setUploader([&] { return uploader.uploaderRunning(); }, [&] { return uploader.startUploader(); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            watch.poll();
            return world.queue().job(id).state == u"ended";
        },
        60000));
    EXPECT_EQ(states(world.queue().photos(id)), QStringList(4, u"sent"_s));
    EXPECT_TRUE(std::any_of(notices.statuses.begin(), notices.statuses.end(), [](const QString &line) {
        return line.endsWith(u"waiting for the uploader");
    })) << qPrintable(notices.statuses.join(u'\n'));
}

#include "app/recovery/recovery.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <algorithm>

#include "app/settings/folders.h"
#include "app/uMain.h"
#include "platform/controls/background_work.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "platform/io/image_io.h"

namespace {
constexpr qint64 kDefaultQuietMs = 5000;
constexpr qint64 kIntervalPerQuiet = 12;  // 60 s between writes by default
// A lock file without a picture is left when a copy crashed before its first write; it is
// removed once it is this old, so that a copy that has just made its lock keeps it.
constexpr qint64 kLoneLockAgeMs = 60000;
// Where pictures that could not be read are kept, inside the recovery folder.
constexpr char kUnreadableFolder[] = "unreadable/";

qint64 QuietTime() {
  bool ok = false;
  const qint64 ms = qEnvironmentVariable("TARNWICK_RECOVERY_DELAY_MS").toLongLong(&ok);
  return ok && ms > 0 ? ms : kDefaultQuietMs;
}

// This copy's name in the folder: its process id, and its start time, so that a later process
// given the same id never takes the name of a file left behind.
QString OwnName() {
  return QStringLiteral("%1-%2")
      .arg(QCoreApplication::applicationPid())
      .arg(QDateTime::currentMSecsSinceEpoch());
}

QString LockPathOf(const QFileInfo& picture) {
  return picture.dir().filePath(picture.completeBaseName() + ".lock");
}

// An untitled name in the Documents folder that no file has, so that Save asks where to write.
QString UntitledName() {
  const QString folder = GetDocumentsFolder();
  QString name = folder + "Untitled.ora";
  for (int n = 2; QFileInfo::exists(name); ++n) name = folder + QString("Untitled %1.ora").arg(n);
  return name;
}
}  // namespace

struct Recovery::Job {
  std::uint64_t Id = 0;
  std::uint64_t Version = 0;
  QString Path;
  LayerStack Layers;  // the snapshot: the worker reads it and nothing else of the document
  IOParams Params;
  bool Discarded = false;  // GUI thread only
  bool Ok = false;         // written by the worker, read once it has ended
  QString Error;
};

Recovery::Recovery(TForm1& form, const QString& folder)
    : form_(form),
      folder_(folder),
      name_(OwnName()),
      lock_(folder + name_ + ".lock"),
      schedule_(QuietTime(), kIntervalPerQuiet * QuietTime()) {
  clock_.start();
  pool_.setMaxThreadCount(1);
  timer_.setInterval(static_cast<int>(std::clamp<qint64>(QuietTime() / 5, 10, 1000)));
  connect(&timer_, &QTimer::timeout, this, [this] { RunGuarded([this] { Tick(); }); });
  QTimer::singleShot(0, this, [this] { RunGuarded([this] { Start(); }); });
}

Recovery::~Recovery() {
  pool_.waitForDone();
}

QString Recovery::FilePath() const {
  return folder_ + name_ + ".ora";
}

void Recovery::Start() {
  QDir().mkpath(folder_);
  // Without its lock this copy's file could be taken for one left behind: no recovery then.
  if (!lock_.TryLock()) return;
  schedule_.Reset(form_.ADocument.Version());
  OfferLeftPictures();
  timer_.start();
}

void Recovery::RemoveLoneLocks() {
  const QDir folder(folder_);
  for (const QFileInfo& lock : folder.entryInfoList({"*.lock"}, QDir::Files)) {
    const bool lone = !QFileInfo::exists(folder.filePath(lock.completeBaseName() + ".ora"));
    const bool old = lock.lastModified().msecsTo(QDateTime::currentDateTime()) > kLoneLockAgeMs;
    FileLock unheld(lock.filePath());
    if (lone && old && unheld.TryLock()) QFile::remove(lock.filePath());
  }
}

void Recovery::OfferLeftPictures() {
  RemoveLoneLocks();
  const QDir folder(folder_);
  for (const QFileInfo& picture : folder.entryInfoList({"*.ora"}, QDir::Files, QDir::Time)) {
    if (picture.filePath() != FilePath() && Offer(picture.filePath())) return;
  }
}

QString Recovery::SetAside(const QString& path) const {
  const QDir aside(folder_ + kUnreadableFolder);
  if (!aside.mkpath(".")) return path;
  const QFileInfo picture(path);
  QString target = aside.filePath(picture.fileName());
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = aside.filePath(QStringLiteral("%1 %2.ora").arg(picture.completeBaseName()).arg(n));
  return QFile::rename(path, target) ? target : path;
}

bool Recovery::Offer(const QString& path) {
  const QFileInfo picture(path);
  FileLock lock(LockPathOf(picture));
  if (!lock.TryLock()) return false;  // the copy that writes it is running
  const QString when = QLocale().toString(picture.lastModified(), QLocale::ShortFormat);
  const int buttons = static_cast<int>(MessageButton::Yes) | static_cast<int>(MessageButton::No);
  const MessageButton answer =
      TheDialogs().Message(&form_, "Tarnwick", "Recover the unsaved picture from " + when + "?",
                           MessageIcon::Question, buttons);
  LoadResult loaded;
  if (answer == MessageButton::Yes) {
    // Stopped by the user: the picture stays, to be offered again.
    if (!form_.ReadFile(path, false, &loaded)) return false;
    if (!loaded.Ok) {
      // What cannot be read now may be read by a later version or another program: kept.
      ShowError("Cannot open " + loaded.Error + "\n\nThe picture is kept in " +
                QDir::toNativeSeparators(SetAside(path)));
      QFile::remove(lock.Path());
      return false;
    }
  }
  if (!loaded.Ok) {
    QFile::remove(path);
    QFile::remove(lock.Path());
    return false;
  }
  OpenRecovered(std::move(loaded));
  // The picture is this copy's to keep safe now: the file becomes its own. Should that fail,
  // the file stays to be offered again rather than be lost.
  if (QFile::rename(path, FilePath())) {
    cache_.Moved(FilePath());
    schedule_.Holds(form_.ADocument.Version());
    QFile::remove(lock.Path());
  }
  return true;
}

void Recovery::OpenRecovered(LoadResult loaded) {
  ImageView* v = form_.ImageEnView1;
  form_.SetUpDocument(std::move(loaded), UntitledName(), "Drawing Layer %1");
  v->SetZoom(100);
  v->Update();
  form_.UpdateStatusBar();
  // The recovered picture is on no disk but this folder: it is unsaved work.
  Document& document = form_.ADocument;
  document.MarkUnsaved();
  document.Modified = true;
  form_.Save1->setEnabled(true);
  form_.SaveAs1->setEnabled(true);
}

void Recovery::Tick() {
  if (job_ || paused_) return;  // one write at a time, and none during a save
  const Document& document = form_.ADocument;
  const std::uint64_t version = document.Version();
  if (!document.HasUnsavedChanges()) {
    // Undone back to the saved state: nothing left to recover.
    schedule_.Reset(version);
    RemoveFile();
    cache_.Gone(FilePath());  // what it holds of the document's own file stays of use
    return;
  }
  const qint64 now = clock_.elapsed();
  schedule_.Observe(version, now);
  if (schedule_.Due(now)) WriteNow();
}

void Recovery::WriteNow() {
  if (job_) return;
  const Document& document = form_.ADocument;
  auto job = std::make_unique<Job>();
  job->Id = ++jobs_;
  job->Version = document.Version();
  job->Path = FilePath();
  job->Layers = document.Layers();
  job->Params = document.Params();
  job->Params.PNG_Compression = 1;  // speed over size: the file is normally thrown away
  schedule_.Writing(job->Version, clock_.elapsed());
  Job* work = job.get();
  job_ = std::move(job);
  pool_.start([this, work] {
    work->Ok = ImageIO::SaveLayers(work->Path, work->Layers, work->Params, &work->Error, &cache_);
    const std::uint64_t id = work->Id;
    QMetaObject::invokeMethod(
        this, [this, id] { WriteEnded(id); }, Qt::QueuedConnection);
  });
}

void Recovery::WaitForWrite() {
  pool_.waitForDone();
  if (job_) WriteEnded(job_->Id);
}

void Recovery::Pause() {
  paused_ = true;
  if (!job_) return;
  RunWhilePainting([this](const PercentReport&) { pool_.waitForDone(); }, [](int) {});
  // The write's own end may have been taken while the window was painted.
  if (job_) WriteEnded(job_->Id);
}

void Recovery::Resume() {
  paused_ = false;
}

void Recovery::WriteEnded(std::uint64_t id) {
  if (!job_ || job_->Id != id) return;
  const std::unique_ptr<Job> job = std::move(job_);
  if (job->Discarded) {
    QFile::remove(job->Path);
    StartFromFileRecord();
    return;
  }
  if (job->Ok) return;
  schedule_.WriteFailed(job->Version);
  // A failed safety copy loses nothing by itself; it is reported once, not at every attempt.
  if (!warned_) qWarning("Cannot write the recovery file %s", qPrintable(job->Error));
  warned_ = true;
}

void Recovery::RemoveFile() {
  QFile::remove(FilePath());
}

void Recovery::StartFromFileRecord() {
  cache_.TakeFrom(file_);
  cache_.Gone(QString());  // a save that failed recorded no file
}

void Recovery::Discard() {
  if (job_) {
    job_->Discarded = true;
  } else {
    StartFromFileRecord();  // the worker, which alone uses the cache otherwise, is idle
  }
  RemoveFile();
  schedule_.Reset(form_.ADocument.Version());
}

void Recovery::Finish() {
  timer_.stop();
  WaitForWrite();
  RemoveFile();
  if (!lock_.Locked()) return;
  QFile::remove(lock_.Path());
  lock_.Unlock();
}

void TForm1::DiscardRecovery(oracodec::WriteCache* fileRecord) {
  if (!ARecovery) return;
  if (fileRecord) {
    fileRecord->Bind(ADocument.Layers());
    ARecovery->NewFileRecord().TakeFrom(*fileRecord);
  }
  ARecovery->Discard();
}

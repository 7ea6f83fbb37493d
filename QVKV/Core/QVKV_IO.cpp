/*
 * Loads, appends to and rewrites an encrypted key-value store held in two mapped files: a data
 * file, made of a size word and a region of records, and a meta file with the size, CRC, sequence
 * and IV. checkLoadData() compares the meta file with this process's copy and reloads the appended
 * tail or the whole. An append passes through ensureMemorySize(), which may first rewrite the
 * region through a journal, and ends in writeActualSize(). The cipher, the writer, m_crcDigest and
 * m_actualSize all have to stand at the end of the last record, or the next append cannot be read
 * back.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "QVKV/Core/CfbCipher.h"
#include "QVKV/Core/CodedStream.h"
#include "QVKV/Core/InterProcessLock.h"
#include "QVKV/Core/MemoryFile.h"
#include "QVKV/Core/MiniPBCoder.h"
#include "QVKV/Core/QVKV.h"
#include "QVKV/Core/SideFile.h"
#include "QVKV/Core/StorePaths.h"
#include "QVKV/Core/WriteStep.h"
#include "platform/utf.h"

namespace pavoke::qvkv {

namespace {

constexpr size_t kSizeWordLength = 4;
// Journal: this magic, the new meta record, the region length (uint32), the region, and
// the CRC-32 of everything before it.
constexpr char kJournalMagic[8] = {'Q', 'V', 'K', 'V', 'J', 'R', 'N', '1'};
constexpr size_t kJournalHead = 8 + MetaInfo::kSize + 4;

// Carries a digest on: the CRC of one block, passed in with the next block, gives the CRC of both
// in a row. Appends, partial loads and the journal depend on this.
uint32_t crcOf(uint32_t crc, const uint8_t* data, size_t length) {
  return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(length)));
}

}  // namespace

void QVKV::loadFromFile() {
  // A full load may mend, complete or reset the files, so it runs alone; after the wait for
  // the lock everything is read afresh.
  ScopedLock<InterProcessLockHandle> exclusive(*m_exclusiveLock);
  auto readMeta = [this] {
    if (m_metaFile->isMapped()) m_metaInfo.read(m_metaFile->memory());
    if (m_metaInfo.m_version >= 2) m_cipher->resetIv(m_metaInfo.m_iv, sizeof(m_metaInfo.m_iv));
  };
  readMeta();

  // A mapping made before the lock was taken may predate another process's growth.
  if (m_dataFile->isMapped() && m_dataFile->sizeOnDisk() != m_dataFile->mappedSize()) {
    m_dataFile->unmapAndClose();
  }
  if (!m_dataFile->isMapped()) m_dataFile->reloadFromFile();
  if (!m_dataFile->isMapped()) {
    KVError("file [%s] not valid", platform::Utf16ToUtf8(m_dataPath).c_str());
    m_needLoad = false;
    return;
  }

  bool load = false;
  checkDataValid(load);
  // The journal is read only when the region fails its check. A rewrite that stopped before
  // touching the region leaves it matching its CRC, and its journal is just removed below.
  if (!load && rollForwardFromJournal()) {
    readMeta();
    checkDataValid(load);
  }
  KVInfo(
      "loading [%s] with %zu actual size, file size %zu, InterProcess %d, meta info "
      "version:%u",
      m_id.c_str(), m_actualSize, dataFileSize(), m_isInterProcess ? 1 : 0, m_metaInfo.m_version);
  const size_t writerSpace = dataFileSize() - kSizeWordLength;
  bool decoded = true;
  if (load && m_actualSize > 0) {
    KVInfo("loading [%s] with crc %u sequence %u version %u", m_id.c_str(), m_metaInfo.m_crcDigest,
           m_metaInfo.m_sequence, m_metaInfo.m_version);
    m_index.clear();
    decoded = MiniPBCoder::decodeOneMap(m_index, dataRegion(), m_actualSize, *m_cipher, 0, false);
    if (decoded) {
      m_writer = std::make_unique<CodedWriter>(dataRegion(), writerSpace);
      m_writer->skip(m_actualSize);
    } else if (!keepUndecodableFiles()) {
      // Nothing is dropped that could not be kept: the store stays unusable until it reloads.
      m_index.clear();
      m_writer.reset();
      m_dataFile->unmapAndClose();
      m_actualSize = 0;
      m_needLoad = false;
      return;
    }
  }
  if (!load || m_actualSize == 0 || !decoded) {
    // Nothing to load, or nothing to trust: start an empty region. The old bytes stay in
    // the file unread.
    m_index.clear();
    // A failed decode has moved the cipher on; the empty region needs it back at its start.
    m_cipher->resetIv(m_metaInfo.m_version >= 2 ? m_metaInfo.m_iv : nullptr);
    m_writer = std::make_unique<CodedWriter>(dataRegion(), writerSpace);
    // Dropping records raises the sequence, which makes other processes reload; a region that was
    // already empty needs no such signal.
    if (m_actualSize > 0) {
      writeActualSize(0, 0, nullptr, true);
      flushFiles();
    } else {
      writeActualSize(0, 0, nullptr, false);
    }
  }
  // Whatever journal is left belongs to a rewrite that completed or never began.
  SideFile::remove(m_journalPath);
  KVInfo("loaded [%s] with %zu key-values", m_id.c_str(), m_index.size());
  m_needLoad = false;
}

// Copies both mapped files beside the store. The sequence and the time in the name tell copies
// apart, since SideFile empties a file that already has the name. Both copies must be synced
// before this returns true, because the caller then resets the region.
bool QVKV::keepUndecodableFiles() {
  const std::u16string aside = m_dataPath + kUndecodableSuffix +
                               platform::Utf8ToUtf16(std::to_string(m_metaInfo.m_sequence) + "-" +
                                                     std::to_string(time(nullptr)));
  bool kept = false;
  {
    SideFile data(aside);
    SideFile meta(aside + kMetaSuffix);
    kept = data.append(m_dataFile->memory(), m_dataFile->mappedSize()) && data.sync() &&
           meta.append(m_metaFile->memory(), m_metaFile->mappedSize()) && meta.sync();
  }
  if (!kept) {
    SideFile::remove(aside);
    SideFile::remove(aside + kMetaSuffix);
    KVError("[%s] data does not decode and cannot be kept aside", m_id.c_str());
    return false;
  }
  KVError("[%s] data does not decode, files kept as %s", m_id.c_str(),
          platform::Utf16ToUtf8(aside).c_str());
  passWriteStep(WriteStep::kResetAside);
  return true;
}

// Finishes a rewrite that stopped after its journal was written. The journal is checked in full
// before either mapped file changes, and it stays in place here, so a stop during the copying can
// be made good by the next load.
bool QVKV::rollForwardFromJournal() {
  std::string journal;
  if (!m_metaFile->isMapped() || !SideFile::read(m_journalPath, journal)) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(journal.data());
  if (journal.size() < kJournalHead + 4 || memcmp(bytes, kJournalMagic, 8) != 0) return false;
  const size_t length = readLittle32(bytes + kJournalHead - 4);
  // The size is tested first, which keeps the CRC read inside the string: a length field of 100
  // needs kJournalHead + 104 bytes, no more and no fewer.
  if (journal.size() != kJournalHead + length + 4 ||
      crcOf(0, bytes, kJournalHead + length) != readLittle32(bytes + kJournalHead + length)) {
    return false;
  }
  MetaInfo next;
  next.read(bytes + 8);
  // Only the rewrite of the state in the meta file, raised or not yet raised to its sequence.
  if (next.m_sequence != m_metaInfo.m_sequence && next.m_sequence != m_metaInfo.m_sequence + 1) {
    return false;
  }
  if (kSizeWordLength + length > dataFileSize() && !m_dataFile->grow(kSizeWordLength + length)) {
    return false;
  }
  KVInfo("[%s] completing the rewrite to sequence %u from its journal", m_id.c_str(),
         next.m_sequence);
  memcpy(dataRegion(), bytes + kJournalHead, length);
  writeLittle32(m_dataFile->memory(), static_cast<uint32_t>(length));
  next.write(m_metaFile->memory());
  m_dataFile->msync(true);
  m_metaFile->msync(true);
  return true;
}

// Returns true once the head, the region and their CRC are synced; on failure the partial file is
// removed and the old region is still untouched.
bool QVKV::writeJournal(const MetaInfo& next, const uint8_t* region, size_t length) {
  uint8_t head[kJournalHead];
  memcpy(head, kJournalMagic, 8);
  next.write(head + 8);
  writeLittle32(head + kJournalHead - 4, static_cast<uint32_t>(length));
  uint8_t tail[4];
  writeLittle32(tail, crcOf(crcOf(0, head, sizeof(head)), region, length));
  bool written = false;
  {
    SideFile journal(m_journalPath);
    written = journal.append(head, sizeof(head)) && journal.append(region, length) &&
              journal.append(tail, sizeof(tail));
    if (written) passWriteStep(WriteStep::kRewriteJournal);
    written = written && journal.sync();
  }
  if (!written) {
    SideFile::remove(m_journalPath);
    return false;
  }
  passWriteStep(WriteStep::kRewriteJournalSync);
  return true;
}

// Sets load when the region matches its CRC at the recorded size, or at one of two others: the
// data file's size word or the last confirmed size. A match on those is written back as the
// current state. If nothing fits, m_actualSize may stay above 0, which makes loadFromFile() raise
// the sequence as it resets.
void QVKV::checkDataValid(bool& load) {
  const size_t fileSize = dataFileSize();
  m_actualSize = readActualSize();

  // Falls back on the data file's own size word, then on the last state flushed to disk.
  auto recoverFromLastConfirmed = [&, this] {
    // The last confirmed size and CRC are filled in together with version 3, in writeActualSize().
    if (m_metaInfo.m_version < 3) return;
    const uint32_t copy = readLittle32(m_dataFile->memory());
    if (copy != m_actualSize) {
      KVWarning("oldStyleActualSize %u not equal to meta actual size %lu", copy,
                static_cast<unsigned long>(m_actualSize));
      if (copy < fileSize && copy + kSizeWordLength <= fileSize) {
        // This catches an append stopped between the CRC and the meta size: with 100 bytes before
        // and a record of 20, the size word says 120 and the meta size 100, but the new CRC fits
        // 120, so the record is kept.
        if (checkFileCRCValid(copy, m_metaInfo.m_crcDigest)) {
          KVInfo("looks like [%s] been downgrade & upgrade again", m_id.c_str());
          load = true;
          writeActualSize(copy, m_metaInfo.m_crcDigest, nullptr, false);
          return;
        }
      } else {
        KVWarning("oldStyleActualSize %u greater than file size %lu", copy,
                  static_cast<unsigned long>(fileSize));
      }
    }
    const uint32_t last = m_metaInfo.lastActualSize;
    if (last < fileSize && last + kSizeWordLength <= fileSize) {
      // Appends write beyond this size, so its bytes can still fit the CRC taken at the last
      // rewrite or reset; records added since then are given up.
      if (checkFileCRCValid(last, m_metaInfo.lastActualCRC)) {
        load = true;
        writeActualSize(last, m_metaInfo.lastActualCRC, nullptr, false);
      } else {
        KVError("check [%s] error: lastActualSize %u, lastActualCRC %u", m_id.c_str(), last,
                m_metaInfo.lastActualCRC);
      }
    } else {
      KVError("check [%s] error: lastActualSize %u, file size is %u", m_id.c_str(), last,
              static_cast<unsigned>(fileSize));
    }
  };

  if (m_actualSize < fileSize && m_actualSize + kSizeWordLength <= fileSize) {
    if (checkFileCRCValid(m_actualSize, m_metaInfo.m_crcDigest)) {
      load = true;
      return;
    }
    recoverFromLastConfirmed();
    if (load) return;
  } else {
    KVError("check [%s] error: %zu size in total, file size is %zu", m_id.c_str(), m_actualSize,
            fileSize);
    recoverFromLastConfirmed();
    if (load) return;
  }
  // Strategy 0, the only one: the data is dropped.
  KVInfo("recover strategic for [%s] is %d", m_id.c_str(), 0);
}

// False does not prove a change: a store that is not loaded, not shared or without a mapped meta
// file gets it too.
bool QVKV::isCurrentWithoutLock() const {
  if (m_needLoad || !m_isInterProcess || !m_metaFile->isMapped()) return false;
  // Another process raises the sequence before a rewrite and writes the CRC before the size
  // of an append, under its exclusive lock; while both words still match what this process
  // last loaded, its memory holds the store as it stood before any such change began.
  const uint8_t* meta = m_metaFile->memory();
  const auto word = [meta](size_t offset) {
    uint32_t value =
        __atomic_load_n(reinterpret_cast<const uint32_t*>(meta + offset), __ATOMIC_ACQUIRE);
    uint8_t bytes[4];
    memcpy(bytes, &value, sizeof(bytes));
    return readLittle32(bytes);
  };
  return word(MetaInfo::kSequenceOffset) == m_metaInfo.m_sequence &&
         word(MetaInfo::kCrcOffset) == m_metaInfo.m_crcDigest;
}

// Brings memory up to date with the files. A new sequence means the region was rewritten or reset,
// which needs a full load; the same sequence with a new CRC means appends, for which the tail is
// enough if the file kept its size.
void QVKV::checkLoadData() {
  if (m_needLoad) {
    ScopedLock<InterProcessLockHandle> shared(*m_sharedLock);
    // Cleared ahead of the load because flushFiles(), which a resetting load calls, returns at
    // once while it is set.
    m_needLoad = false;
    loadFromFile();
    return;
  }
  if (!m_isInterProcess || !m_metaFile->isMapped()) return;

  ScopedLock<InterProcessLockHandle> shared(*m_sharedLock);
  const uint8_t* meta = m_metaFile->memory();
  const uint32_t fileCrc = readLittle32(meta + MetaInfo::kCrcOffset);
  const uint32_t fileSequence = readLittle32(meta + MetaInfo::kSequenceOffset);
  if (fileSequence != m_metaInfo.m_sequence) {
    KVInfo("[%s] oldSeq %u, newSeq %u", m_id.c_str(), m_metaInfo.m_sequence, fileSequence);
    ScopedLock<InterProcessLockHandle> again(*m_sharedLock);
    clearMemoryCache();
    loadFromFile();
  } else if (fileCrc != m_metaInfo.m_crcDigest) {
    ScopedLock<InterProcessLockHandle> again(*m_sharedLock);
    const size_t onDisk = m_dataFile->sizeOnDisk();
    const size_t mapped = m_dataFile->mappedSize();
    if (onDisk != mapped) {
      KVInfo("file size has changed [%s] from %zu to %zu", m_id.c_str(), mapped, onDisk);
      clearMemoryCache();
      loadFromFile();
    } else {
      partialLoadFromFile();
    }
  }
}

// Takes over records another process appended. Going from 100 to 120 bytes, the 20 new ones are
// added to the running CRC and then decoded. A size that did not grow, or a CRC that does not fit,
// ends in a full load.
void QVKV::partialLoadFromFile() {
  m_metaInfo.read(m_metaFile->memory());
  const size_t oldSize = m_actualSize;
  m_actualSize = readActualSize();
  const size_t fileSize = dataFileSize();
  if (m_actualSize > 0 && m_actualSize < fileSize && m_actualSize + kSizeWordLength <= fileSize &&
      m_actualSize > oldSize) {
    m_crcDigest = crcOf(m_crcDigest, dataRegion() + oldSize, m_actualSize - oldSize);
    if (m_crcDigest == m_metaInfo.m_crcDigest) {
      // The cipher already stands at oldSize: only the new records are decrypted.
      MiniPBCoder::decodeOneMap(m_index, dataRegion(), m_actualSize, *m_cipher, oldSize, true);
      m_writer->skip(m_actualSize - oldSize);
      return;
    }
    KVError("m_crcDigest[%u] != m_metaInfo->m_crcDigest[%u]", m_crcDigest, m_metaInfo.m_crcDigest);
  }
  clearMemoryCache();
  loadFromFile();
}

// Records a new region size and CRC in the data file, in memory and in the meta file. A plain
// append writes the size word, then the CRC, then the meta size, and recovery in checkDataValid()
// depends on that order. Raising the sequence also confirms this state as the one to fall back on.
bool QVKV::writeActualSize(size_t size, uint32_t crcDigest, const uint8_t* iv,
                           bool increaseSequence) {
  writeLittle32(m_dataFile->memory(), static_cast<uint32_t>(size));
  if (!m_metaFile->isMapped()) return false;
  uint8_t* const meta = m_metaFile->memory();

  m_metaInfo.actualSize = static_cast<uint32_t>(size);
  m_metaInfo.m_crcDigest = crcDigest;
  m_actualSize = size;
  m_crcDigest = crcDigest;
  bool fullWrite = false;
  if (m_metaInfo.m_version == 0) {
    m_metaInfo.m_version = 1;
    fullWrite = true;
  }
  if (iv) {
    memcpy(m_metaInfo.m_iv, iv, sizeof(m_metaInfo.m_iv));
    // The version tells a load what it may use: from 2 the IV, from 3 the meta size and the last
    // confirmed state.
    m_metaInfo.m_version = std::max<uint32_t>(m_metaInfo.m_version, 2);
    fullWrite = true;
  }
  if (increaseSequence) {
    m_metaInfo.m_sequence += 1;
    m_metaInfo.lastActualSize = static_cast<uint32_t>(size);
    m_metaInfo.lastActualCRC = crcDigest;
    m_metaInfo.m_version = std::max<uint32_t>(m_metaInfo.m_version, 3);
    fullWrite = true;
    KVInfo("[%s] increase sequence to %u, crc %u, actualSize %u", m_id.c_str(),
           m_metaInfo.m_sequence, crcDigest, static_cast<unsigned>(size));
  }
  if (fullWrite) {
    m_metaInfo.writeHeader(meta);
    if (iv) passWriteStep(WriteStep::kRewriteMetaIv);
    m_metaInfo.writeSizes(meta);
  } else {
    // Torn here, the size word and the CRC still check together.
    passWriteStep(WriteStep::kSizeWord);
    m_metaInfo.writeCrc(meta);
    passWriteStep(WriteStep::kMetaCrc);
    m_metaInfo.writeActualSize(meta);
  }
  return true;
}

// From version 3 the meta size counts and a different size word is just logged; checkDataValid()
// tries the size word if the CRC fails.
size_t QVKV::readActualSize() {
  if (!m_dataFile->isMapped()) return 0;
  const uint32_t copy = readLittle32(m_dataFile->memory());
  if (m_metaInfo.m_version < 3) return copy;
  if (copy != m_metaInfo.actualSize) {
    KVWarning("[%s] actual size %u, meta actual size %u", m_id.c_str(), copy,
              m_metaInfo.actualSize);
  }
  return m_metaInfo.actualSize;
}

// Appends one record and returns where it lies. The record stays outside the recorded size until
// writeActualSize(), so a stop before that leaves the old state intact.
QVKV::AppendResult QVKV::doAppendDataWithKey(const KVBuffer& data, const std::string& key) {
  AppendResult result;
  const uint32_t keySize = static_cast<uint32_t>(key.size());
  const uint32_t valueSize = static_cast<uint32_t>(data.length());
  // Lengths are varints: a key of 3 bytes with a value of 200 takes 1 + 3 + 2 + 200 = 206 bytes.
  const size_t recordLength = varint32Size(keySize) + keySize + varint32Size(valueSize) + valueSize;

  ScopedLock<InterProcessLockHandle> exclusive(*m_exclusiveLock);
  if (!ensureMemorySize(recordLength) || !m_dataFile->isMapped()) return result;
  // Taken after ensureMemorySize(), which may have set a new IV, and before the record is
  // encrypted: from this state it can be decrypted without the records ahead of it.
  if (valueSize >= kLargeValueSize) m_cipher->saveState(result.state);

  try {
    m_writer->putText(key);
    m_writer->putBytes(data);
  } catch (const std::exception& e) {
    KVError("%s", e.what());
    m_writer->rewindTo(m_actualSize);
    return result;
  }
  passWriteStep(WriteStep::kAppendPlain);
  uint8_t* record = dataRegion() + m_actualSize;
  m_cipher->encrypt(record, record, recordLength);
  passWriteStep(WriteStep::kAppendEncrypted);

  result.offset = static_cast<uint32_t>(m_actualSize);
  // The CRC covers the encrypted bytes, so a region can be checked before anything is decrypted.
  m_crcDigest = crcOf(m_crcDigest, record, recordLength);
  writeActualSize(m_actualSize + recordLength, m_crcDigest, nullptr, false);
  passWriteStep(WriteStep::kAppendDone);

  result.ok = true;
  result.keySize = keySize;
  result.valueSize = valueSize;
  return result;
}

// Makes room for newSize more bytes by compacting the region, growing the file first where that
// would leave too little. An empty index goes this way even with room to spare, because the
// rewrite lays down the placeholder at the region's start.
bool QVKV::ensureMemorySize(size_t newSize) {
  if (!m_dataFile->isMapped()) {
    KVWarning("[%s] file not valid", m_id.c_str());
    return false;
  }
  if (m_writer && newSize < m_writer->remaining() && !m_index.empty()) return true;

  const size_t fileSize = dataFileSize();
  RewritePlan plan = measureForRewrite();
  const size_t lenNeeded = plan.regionLength + kSizeWordLength + newSize;
  const size_t count = m_index.size();
  // Spare room is kept for 8 records of average size, or for half the present count if that is
  // more. With 30 keys and 3000 bytes needed this is 100 * 15 = 1500, and the total of 4500 turns
  // a file of 4096 into one of 8192.
  const size_t avgItemSize = lenNeeded / std::max<size_t>(1, count);
  const size_t futureUsage = avgItemSize * std::max<size_t>(8, (count + 1) / 2);
  if (lenNeeded >= fileSize || lenNeeded + futureUsage >= fileSize) {
    size_t newFileSize = fileSize;
    do {
      newFileSize *= 2;
    } while (lenNeeded + futureUsage >= newFileSize);
    KVInfo("extending [%s] file size from %zu to %zu, incoming size:%zu, future usage:%zu",
           m_id.c_str(), fileSize, newFileSize, newSize, futureUsage);
    if (!m_dataFile->grow(newFileSize)) return false;
    if (!m_dataFile->isMapped()) {
      KVWarning("[%s] file not valid", m_id.c_str());
      return false;
    }
    // The old view is gone; the writer follows, in case the rewrite fails.
    m_writer = std::make_unique<CodedWriter>(dataRegion(), dataFileSize() - kSizeWordLength);
    m_writer->skip(m_actualSize);
  }
  return rewriteDataRegion(plan);
}

// Works out the length of the compacted region: placeholder, large records, then the other values
// encoded afresh. The index must not change before compactRecords() has filled a buffer of this
// length.
QVKV::RewritePlan QVKV::measureForRewrite() {
  RewritePlan plan;
  size_t smallestOffset = 6;
  size_t largeBytes = 0;
  MiniPBCoder::Pairs small;
  for (const auto& [key, ref] : m_index) {
    if (const auto* large = std::get_if<OffsetValue>(&ref)) {
      largeBytes += large->recordLength();
      smallestOffset = std::min<size_t>(smallestOffset, large->offset);
    } else {
      small.emplace_back(key, viewOf(ref));
    }
  }
  // A first large record at 1 to 5 keeps its place, so its offset is the placeholder size; with
  // none, or one further in, the placeholder takes 4 bytes. compactRecords() has to choose the
  // same.
  if (smallestOffset > 5) smallestOffset = 4;
  plan.regionLength = largeBytes + smallestOffset;
  if (!small.empty()) {
    plan.smallValues = MiniPBCoder::encodeDataWithObject(small);
    if (plan.smallValues.length() > 0) {
      CodedReader reader(plan.smallValues.data(), plan.smallValues.length());
      // The encoded block opens with its own length, which is not copied to the region, so the
      // payload alone is counted.
      plan.regionLength += static_cast<uint32_t>(reader.getVarint32());
    }
  }
  return plan;
}

// Replaces the region with a compacted copy under a new IV. Until the journal is synced, a failure
// leaves the region, the index and the cipher as they were; after that the journal can complete
// the work.
bool QVKV::rewriteDataRegion(const RewritePlan& plan) {
  uint8_t iv[kAesKeyLength];
  if (!CfbCipher::makeRandomIv(iv)) {
    KVError("[%s] no random IV for the rewrite", m_id.c_str());
    return false;
  }
  const size_t length = plan.regionLength;
  if (kSizeWordLength + length > dataFileSize()) return false;
  CipherState before;
  m_cipher->saveState(before);
  m_cipher->resetIv(iv, sizeof(iv));
  // The new region is built apart and put in the journal first: until it is on disk the old
  // region stays whole.
  std::vector<uint8_t> region(length);
  std::vector<Placement> placed;
  compactRecords(plan, region.data(), placed);
  const uint32_t crc = crcOf(0, region.data(), length);

  // This has to equal what writeActualSize() puts in the meta file at the end, as a roll forward
  // writes it there whole.
  MetaInfo next = m_metaInfo;
  next.m_crcDigest = crc;
  next.actualSize = next.lastActualSize = static_cast<uint32_t>(length);
  next.lastActualCRC = crc;
  memcpy(next.m_iv, iv, sizeof(iv));
  next.m_sequence += 1;
  next.m_version = std::max<uint32_t>(next.m_version, 3);
  if (!writeJournal(next, region.data(), length)) {
    KVError("[%s] rewrite given up: no journal", m_id.c_str());
    // The old region goes on under the old IV, so later appends need the cipher back where it
    // stopped.
    m_cipher->restoreState(before);
    return false;
  }

  // Others see the sequence move before the first byte of the old region changes, and
  // reload (rolling the journal forward if this process dies before the end).
  if (m_metaFile->isMapped()) {
    // Raised in the file alone: if m_metaInfo stands at 7, the file now says 8, and
    // writeActualSize() later adds 1 and arrives at the same 8.
    writeLittle32(m_metaFile->memory() + MetaInfo::kSequenceOffset, next.m_sequence);
  }
  passWriteStep(WriteStep::kRewriteSequence);
  const size_t half = length / 2;
  memcpy(dataRegion(), region.data(), half);
  passWriteStep(WriteStep::kRewriteRegionHalf);
  memcpy(dataRegion() + half, region.data() + half, length - half);
  passWriteStep(WriteStep::kRewriteRegion);

  // The index moves to the new places only now; for the failed returns above, the old offsets and
  // states still count.
  for (const Placement& p : placed) {
    p.value->offset = p.offset;
    p.value->state = p.state;
  }
  m_writer = std::make_unique<CodedWriter>(dataRegion(), dataFileSize() - kSizeWordLength);
  m_writer->skip(length);
  writeActualSize(length, crc, iv, true);
  passWriteStep(WriteStep::kRewriteMeta);
  // Both files are flushed before the journal goes, since until then it is the one synced copy of
  // the new region.
  flushFiles();
  passWriteStep(WriteStep::kRewriteFlushed);
  SideFile::remove(m_journalPath);
  passWriteStep(WriteStep::kRewriteDone);
  return true;
}

// Fills out with the new region: placeholder, large records by old offset, then the small values.
// Each part continues the cipher from the part before, so encryption has to follow the order in
// the region. The index is left alone, and the new places are handed back in placed.
void QVKV::compactRecords(const RewritePlan& plan, uint8_t* out, std::vector<Placement>& placed) {
  std::vector<OffsetValue*> large;
  for (auto& [key, ref] : m_index) {
    if (auto* value = std::get_if<OffsetValue>(&ref)) large.push_back(value);
  }
  std::sort(large.begin(), large.end(),
            [](const OffsetValue* a, const OffsetValue* b) { return a->offset < b->offset; });

  // A placeholder that ends where the first large record began keeps that record's place.
  uint32_t placeholder = 0x00FFFFFF;
  if (!large.empty()) {
    // What counts is the varint length: 0x0F takes 1 byte, 0xFF 2, 0xFFFF 3, 0x00FFFFFF 4 and
    // 0xFFFFFFFF 5.
    switch (large.front()->offset) {
      case 1:
        placeholder = 0x0F;
        break;
      case 2:
        placeholder = 0xFF;
        break;
      case 3:
        placeholder = 0xFFFF;
        break;
      case 5:
        placeholder = 0xFFFFFFFF;
        break;
      default:
        break;
    }
  }
  const uint8_t* region = dataRegion();
  CodedWriter header(out, plan.regionLength);
  header.putVarint32(placeholder);
  const size_t placeholderSize = header.position();
  m_cipher->encrypt(out, out, placeholderSize);

  // Runs of adjacent large records, decrypted with their old states.
  size_t writePosition = placeholderSize;
  // Records at 4 with 300 bytes and at 304 with 400 make one run from 4 to 704, decrypted from the
  // first one's state; a gap starts a new run. A clone does this, as m_cipher already stands in
  // the new region.
  for (size_t i = 0; i < large.size();) {
    const size_t sectionStart = large[i]->offset;
    size_t sectionEnd = sectionStart + large[i]->recordLength();
    const CipherState sectionState = large[i]->state;
    size_t next = i + 1;
    while (next < large.size() && large[next]->offset == sectionEnd) {
      sectionEnd += large[next]->recordLength();
      ++next;
    }
    std::unique_ptr<CfbCipher> old = m_cipher->cloneAtState(sectionState);
    old->decrypt(region + sectionStart, out + writePosition, sectionEnd - sectionStart);
    writePosition += sectionEnd - sectionStart;
    i = next;
  }

  // Re-encrypted under the new IV, each one's new place and state noted.
  size_t position = placeholderSize;
  for (OffsetValue* value : large) {
    Placement p{value, static_cast<uint32_t>(position), {}};
    m_cipher->saveState(p.state);
    placed.push_back(p);
    m_cipher->encrypt(out + position, out + position, value->recordLength());
    position += value->recordLength();
  }

  if (plan.smallValues.length() > 0) {
    CodedReader reader(plan.smallValues.data(), plan.smallValues.length());
    const size_t payloadLength = static_cast<uint32_t>(reader.getVarint32());
    if (payloadLength > 0) {
      m_cipher->encrypt(plan.smallValues.data() + reader.position(), out + position, payloadLength);
    }
  }
}

// A resetting load and an append that rewrites call this with the exclusive lock already held, so
// that lock has to nest.
void QVKV::flushFiles() {
  ScopedLock<ThreadLock> guard(m_lock);
  if (m_needLoad || !m_dataFile->isMapped()) return;
  ScopedLock<InterProcessLockHandle> exclusive(*m_exclusiveLock);
  m_dataFile->msync(true);
  m_metaFile->msync(true);
}

}  // namespace pavoke::qvkv

// The course of an open, and the file's top-level boxes.
#include "demux/movie_parser.h"

#include <algorithm>

#include "demux/demuxer.h"
#include "mp4box/extended_atom.h"
#include "mp4box/headers/file_type_atom.h"
#include "mp4box/opaque_atoms.h"
#include "spl/saturate.h"

namespace {

// Size, type, 64-bit size and the type of a 'uuid' box.
constexpr uint64_t kLargestBoxHeader = 32;

template <typename Box>
Status ReadAndDrop(const CMP4BaseAtom& header, CMP4BaseStream& stream) {
  Box box(header);
  return ReadBody(box, stream);
}

}  // namespace

Status CMP4MovieParser::Init(IMP4DataReader* reader, const MP4OpenOptions* options) {
  if (const Status status = stream.OpenReader(reader); status < 0) return status;
  fileSize = stream.GetRemaining();
  sampleSource.fileSize = fileSize;
  if (options != nullptr) {
    // NOLINTBEGIN(bugprone-signed-char-misuse): the options are numbers, and keep their sign.
    boxSettings.avcFullFrameRate = static_cast<uint32_t>(options->avcFullFrameRate);
    boxSettings.avcStartCodes = static_cast<uint32_t>(options->avcStartCodes);
    // NOLINTEND(bugprone-signed-char-misuse)
  }
  return MP4_STATUS_OK;
}

Status CMP4MovieParser::Parse(MP4FileInfo* fileInfo) {
  if (const Status status = ReadTopLevelBoxes(); status < 0) return status;
  if (!movie) return MP4_STATUS_INVALID_DATA;
  if (const Status status = BuildSampleIndex(fileInfo); status < 0) return status;

  for (const MovieTrack& track : tracks) {
    if (track.sampleEntry == nullptr) continue;
    Status status = MP4_STATUS_OK;
    if (track.summary.handlerType == "vide"_4cc) status = BuildVideoStreamInfo(track);
    if (track.summary.handlerType == "soun"_4cc) status = BuildAudioStreamInfo(track);
    if (status < 0) return status;
  }
  return MP4_STATUS_OK;
}

Status CMP4MovieParser::ReadTopLevelBoxes() {
  const bool stopAtMediaData = owner.GetFlags().stopAtMediaData != 0;
  stream.ExpectReads(kLargestBoxHeader);
  Status status = MP4_STATUS_OK;
  while (status == MP4_STATUS_OK && !(stopAtMediaData && mediaDataSeen && movie)) {
    status = ReadNextTopLevelBox();
  }
  stream.ExpectReads(0);  // the probes read samples next, each where it lies
  return status;
}

Status CMP4MovieParser::ReadNextTopLevelBox() {
  CMP4BaseAtom header;
  const Status status = header.Read(&stream);
  if (status < 0) return MP4_STATUS_NO_MEMORY;  // whatever is wrong with the header
  if (status == MP4_STATUS_END_OF_DATA) return status;

  // Only the headers and the bodies that are parsed are read: a box that is passed over, such as
  // 'mdat', is sought past. As fragments follow one another in boxes of about one size, the next
  // header comes with as many bytes as the last 'moof' had, which mostly bring in its whole box.
  const uint64_t body = header.GetSize() - std::min(header.GetSize(), header.GetBytesRead());
  const uint64_t nextBox = SPL::SaturatingAdd(kLargestBoxHeader, lastFragmentSize);
  stream.ExpectReads(SPL::SaturatingAdd(body, nextBox));

  switch (header.GetType()) {
    case "moov"_4cc: return ReadMovie(header);
    case "moof"_4cc: return ReadFragment(header);
    case "mdat"_4cc: return ReadMediaData(header);
    case "pdin"_4cc: return ReadProgressiveDownload(header);
    case "ftyp"_4cc: return ReadAndDrop<CMP4FileTypeAtom>(header, stream);
    case "uuid"_4cc: return ReadAndDrop<CMP4ExtendedAtom>(header, stream);
    case "free"_4cc:
    case "skip"_4cc: return ReadAndDrop<CMP4FreeSpaceAtom>(header, stream);
    default: return ReadAndDrop<CMP4UnknownAtom>(header, stream);
  }
}

// Only the first movie box counts, but a later one must be sound too.
Status CMP4MovieParser::ReadMovie(const CMP4BaseAtom& header) {
  CMP4BaseAtom::SetSettings(&boxSettings);
  auto box = std::make_unique<CMP4MovieAtom>(header);
  const Status status = ReadBody(*box, stream);
  if (status == MP4_STATUS_OK && !movie) {
    movie = std::move(box);
    endsWithFragment = false;
  }
  return status;
}

Status CMP4MovieParser::ReadFragment(const CMP4BaseAtom& header) {
  lastFragmentSize = header.GetSize();
  auto box = std::make_unique<CMovieFragmentAtom>(header);
  const Status status = ReadBody(*box, stream);
  if (status == MP4_STATUS_OK) {
    fragments.push_back(std::move(box));
    endsWithFragment = true;
  }
  return status;
}

// A box that the end of the file cuts short still counts with the size that it claims.
Status CMP4MovieParser::ReadMediaData(const CMP4BaseAtom& header) {
  CMP4MediaDataAtom box(header);
  const uint64_t payloadStart = stream.GetPosition();
  if (!mediaDataSeen) firstMediaDataStart = payloadStart;
  lastMediaDataByte = std::max(lastMediaDataByte, payloadStart + box.GetDataSize() - 1);
  mediaDataSeen = true;
  endsWithFragment = false;
  return ReadBody(box, stream);
}

Status CMP4MovieParser::ReadProgressiveDownload(const CMP4BaseAtom& header) {
  auto box = std::make_unique<CProgressiveDownloadInfAtom>(header);
  const Status status = ReadBody(*box, stream);
  if (status == MP4_STATUS_OK) {
    if (!progressiveDownload) progressiveDownload = std::move(box);
    endsWithFragment = false;
  }
  return status;
}

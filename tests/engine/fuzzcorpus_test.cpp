// The engine's fuzz targets over their committed corpus.
#include "fuzz/corpusreplay.h"
#include "fuzz/enginebodies.h"

// Replays the committed "dekavrel" corpus through fuzzing::decodeanystream.
TEST(FuzzCorpus, DecompressorStaysWithinTheOriginalSize) {
  replayfuzzcorpus("dekavrel", fuzzing::decodeanystream);
}

// Same for the "textdecoder" corpus with decodeanytext.
TEST(FuzzCorpus, TextDecoderStaysWithinTheOriginalSize) {
  replayfuzzcorpus("textdecoder", fuzzing::decodeanytext);
}

// And for "roundtrip" with fuzzing::roundtrip.
TEST(FuzzCorpus, RoundTripRestoresAndCompressesAlike) {
  replayfuzzcorpus("roundtrip", fuzzing::roundtrip);
}

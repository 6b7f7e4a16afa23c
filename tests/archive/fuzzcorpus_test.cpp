// The container's fuzz targets over their committed corpus.
#include "fuzz/containerbodies.h"
#include "fuzz/corpusreplay.h"

// Each test replays the committed inputs of one named corpus through one fuzz body.
TEST(FuzzCorpus, ArchiveReaderKeepsEntriesInBounds) {
  replayfuzzcorpus("archivereader", fuzzing::readanyarchive);
}

TEST(FuzzCorpus, XmlHeaderReaderKeepsEntriesInBounds) {
  replayfuzzcorpus("xmlreader", fuzzing::readanyxmlheader);
}

// Here the body extracts what it reads rather than only parsing it.
TEST(FuzzCorpus, ExtractionWritesOnlyBelowItsFolder) {
  replayfuzzcorpus("extraction", fuzzing::extractanyarchive);
}

TEST(FuzzCorpus, XmlExtractionWritesOnlyBelowItsFolder) {
  replayfuzzcorpus("xmlextraction", fuzzing::extractanyxmlarchive);
}

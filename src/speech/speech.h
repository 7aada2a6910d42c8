// Rendered speech with the timings of its words and phonemes.
#pragma once

#include <string>
#include <vector>

#include "audio/audio.h"

namespace corvane {

struct WordTiming {
  std::string text;
  double start = 0.0;
  double end = 0.0;
};

struct PhonemeTiming {
  std::string phoneme;      // exactly one character
  const char* viseme = "";  // one of the fixed viseme codes
  double start = 0.0;
  double end = 0.0;
};

struct Said {
  Sound sound;
  std::vector<WordTiming> words;
  std::vector<PhonemeTiming> phonemes;

  // Puts `gap` seconds of silence, then the piece, after what is here.
  void append(Said piece, double gap);
};

}  // namespace corvane

#!/usr/bin/python3
"""Writes the stand-in data folder used by the tests, the benchmarks and the demo.

The folder has the layout of a real data folder, but its model is a tiny ONNX
graph with Kokoro's interface that makes a sine tone, not speech:

  durations[i] = (id[i] == 0 ? 1.5 : 2 + id[i] mod 6) / speed   (units of 0.025 s)
  waveform has floor(sum(durations) * 600) samples,
  waveform[t] = style[0] * sin(2 pi 440 t / 24000)

so tests can see per-token timings, the effect of speed and which style row
of which voice reached the model. The voice packs, the vocabulary and the
dictionaries are small and made up. This is test data only.

Usage: make_standin.py OUTPUT_FOLDER

The folder is written beside its final place and renamed into it, so an
interrupted build never leaves a half-written folder behind.
"""

import json
import os
import shutil
import struct
import sys
import tempfile

import onnx
from onnx import TensorProto, helper

SAMPLE_RATE = 24000
FRAME = 600  # samples per duration unit: 0.025 s at 24000 Hz
TONE_HZ = 440
STYLE_SIZE = 256
STYLE_ROWS = 8

# Token 0 is the pad the backend puts at both ends of every input.
PAD = "$"

# The phoneme alphabet, in a fixed order: ids 1, 2, 3, ... follow this list.
# Besides the model's symbols it holds every lowercase ASCII letter, as the
# real vocabulary does. Digits and other capitals are deliberately absent so
# tests have characters that lie outside the vocabulary.
SYMBOLS = (
    list(';:,.!?—…"()“” ')
    + list("AIOQWY")
    + [chr(c) for c in range(ord("a"), ord("z") + 1)]
    + list("æçðŋɐɑɒɔəɚɛɜɡɪɹɾʃʊʌʒʔʤʧθᵊᵻ")
    + list("ˈˌː")
)

# Voice name -> the base value of its pack. value(row r, column c) =
# base + 0.001 r + 0.000001 c, so style[0] names the voice mix and the row.
VOICES = {
    "af_heart": 0.1,
    "af_bella": 0.2,
    "am_michael": 0.3,
    "bf_emma": 0.4,
    "bm_george": 0.5,
}

# A tagged entry shared in shape by both varieties: the past forms differ.
US_READ = {"DEFAULT": "ɹˈid", "NOUN": "ɹˈid", "VERB": "ɹˈid", "VBD": "ɹˈɛd", "VBN": "ɹˈɛd"}
GB_READ = {"DEFAULT": "ɹˈiːd", "NOUN": "ɹˈiːd", "VERB": "ɹˈiːd", "VBD": "ɹˈɛd", "VBN": "ɹˈɛd"}

DICTIONARIES = {
    "us_gold": {
        "a": "ɐ",
        "about": "ɐbˈWt",
        "and": "ˈænd",
        "bird": "bˈɜɹd",
        "boy": "bˈY",
        "bus": "bˈʌs",
        "can't": "kˈænt",
        "car": "kˈɑɹ",
        "cat": "kˈæt",
        "day": "dˈA",
        "dog": "dˈɔɡ",
        "five": "fˈIv",
        "four": "fˈɔɹ",
        "go": "ɡˈO",
        "good": "ɡˈʊd",
        "hello": "həlˈO",
        "home": "hˈOm",
        "house": "hˈWs",
        "I": "ˈI",
        "is": "ˈɪz",
        "it": "ˈɪt",
        "lady": "lˈAdi",
        "make": "mˈAk",
        "morning": "mˈɔɹnɪŋ",
        "NASA": "nˈæsə",
        "of": "ʌv",
        "one": "wˈʌn",
        "Paris": "pˈɛɹɪs",
        "read": US_READ,
        "record": {"DEFAULT": "ɹˈɛkəɹd", "NOUN": "ɹˈɛkəɹd", "VERB": "ɹəkˈɔɹd"},
        "run": "ɹˈʌn",
        "see": "sˈi",
        "speech": "spˈiʧ",
        "stop": "stˈɑp",
        "test": "tˈɛst",
        "the": "ðə",
        "thing": "θˈɪŋ",
        "think": "θˈɪŋk",
        "this": "ðˈɪs",
        "three": "θɹˈi",
        "time": "tˈIm",
        "to": "tə",
        "tomato": "təmˈAɾO",
        "try": "tɹˈI",
        "two": "tˈu",
        "voice": "vˈYs",
        "want": "wˈɑnt",
        "water": "wˈɔɾəɹ",
        "with": "wˈɪð",
        "world": "wˈɜɹld",
        "you": "jˈu",
    },
    "us_silver": {
        "banana": "bənˈænə",
        "color": "kˈʌləɹ",
        "computer": "kəmpjˈuɾəɹ",
        "dollar": "dˈɑləɹ",
        "engine": "ˈɛnʤən",
        "garage": "ɡəɹˈɑʒ",
        "hello": "hɛlˈO",
        "hundred": "hˈʌndɹəd",
        "lead": {"DEFAULT": "lˈid", "VERB": "lˈid", "VBD": "lˈɛd", "VBN": "lˈɛd"},
        "million": "mˈɪljən",
        "model": "mˈɑdᵊl",
        "percent": "pəɹsˈɛnt",
        "quickly": "kwˈɪkli",
        "thousand": "θˈWzənd",
        "tone": "tˈOn",
        "yesterday": "jˈɛstəɹdˌA",
        "zebra": "zˈibɹə",
    },
    "gb_gold": {
        "a": "ɐ",
        "about": "ɐbˈWt",
        "and": "ˈænd",
        "bird": "bˈɜːd",
        "boy": "bˈY",
        "bus": "bˈʌs",
        "can't": "kˈɑːnt",
        "car": "kˈɑː",
        "cat": "kˈæt",
        "day": "dˈA",
        "dog": "dˈɒɡ",
        "five": "fˈIv",
        "four": "fˈɔː",
        "go": "ɡˈQ",
        "good": "ɡˈʊd",
        "hello": "həlˈQ",
        "home": "hˈQm",
        "house": "hˈWs",
        "I": "ˈI",
        "is": "ˈɪz",
        "it": "ˈɪt",
        "lady": "lˈAdi",
        "make": "mˈAk",
        "morning": "mˈɔːnɪŋ",
        "NASA": "nˈæsə",
        "of": "ɒv",
        "one": "wˈʌn",
        "Paris": "pˈæɹɪs",
        "read": GB_READ,
        "record": {"DEFAULT": "ɹˈɛkɔːd", "NOUN": "ɹˈɛkɔːd", "VERB": "ɹɪkˈɔːd"},
        "run": "ɹˈʌn",
        "see": "sˈiː",
        "speech": "spˈiːʧ",
        "stop": "stˈɒp",
        "test": "tˈɛst",
        "the": "ðə",
        "thing": "θˈɪŋ",
        "think": "θˈɪŋk",
        "this": "ðˈɪs",
        "three": "θɹˈiː",
        "time": "tˈIm",
        "to": "tə",
        "tomato": "təmˈɑːtQ",
        "try": "tɹˈI",
        "two": "tˈuː",
        "voice": "vˈYs",
        "want": "wˈɒnt",
        "water": "wˈɔːtə",
        "with": "wˈɪð",
        "world": "wˈɜːld",
        "you": "jˈuː",
    },
    "gb_silver": {
        "banana": "bənˈɑːnə",
        "colour": "kˈʌlə",
        "computer": "kəmpjˈuːtə",
        "engine": "ˈɛnʤɪn",
        "garage": "ɡˈæɹɑːʒ",
        "hello": "hɛlˈQ",
        "hundred": "hˈʌndɹəd",
        "lead": {"DEFAULT": "lˈiːd", "VERB": "lˈiːd", "VBD": "lˈɛd", "VBN": "lˈɛd"},
        "million": "mˈɪljən",
        "model": "mˈɒdᵊl",
        "percent": "pəsˈɛnt",
        "pound": "pˈWnd",
        "quickly": "kwˈɪkli",
        "thousand": "θˈWzᵊnd",
        "tone": "tˈQn",
        "yesterday": "jˈɛstədˌA",
        "zebra": "zˈɛbɹə",
    },
}


def constant(name, value, dtype=TensorProto.FLOAT, dims=()):
    values = value if isinstance(value, list) else [value]
    return helper.make_node(
        "Constant", [], [name], value=helper.make_tensor(name + "_value", dtype, list(dims), values)
    )


def tone_model():
    """The graph of the module docstring, with Kokoro's input and output names."""
    nodes = [
        constant("flat_shape", [-1], TensorProto.INT64, [1]),
        constant("six", 6, TensorProto.INT64),
        constant("zero_id", 0, TensorProto.INT64),
        constant("two", 2.0),
        constant("pad_length", 1.5),
        constant("frame", float(FRAME)),
        constant("zero", 0.0),
        constant("one", 1.0),
        # The tone repeats every 600 samples (440 * 600 / 24000 = 11 whole
        # cycles), so the phase is taken modulo 600 to keep single precision
        # exact however long the waveform.
        constant("period", float(FRAME)),
        constant("radians_per_sample", 2.0 * 3.141592653589793 * TONE_HZ / SAMPLE_RATE),
        constant("first", 0, TensorProto.INT64),
        # Token lengths: 1.5 for the pad, 2 + (id mod 6) for every other id.
        helper.make_node("Reshape", ["input_ids", "flat_shape"], ["ids"]),
        helper.make_node("Mod", ["ids", "six"], ["id_mod"]),
        helper.make_node("Cast", ["id_mod"], ["id_mod_float"], to=TensorProto.FLOAT),
        helper.make_node("Add", ["id_mod_float", "two"], ["token_length"]),
        helper.make_node("Equal", ["ids", "zero_id"], ["is_pad"]),
        helper.make_node("Where", ["is_pad", "pad_length", "token_length"], ["length"]),
        helper.make_node("Div", ["length", "speed"], ["durations"]),
        # floor(sum * 600) samples.
        helper.make_node("ReduceSum", ["durations"], ["total"], keepdims=0),
        helper.make_node("Mul", ["total", "frame"], ["total_samples"]),
        helper.make_node("Floor", ["total_samples"], ["sample_count"]),
        helper.make_node("Range", ["zero", "sample_count", "one"], ["t"]),
        helper.make_node("Mod", ["t", "period"], ["t_in_period"], fmod=1),
        helper.make_node("Mul", ["t_in_period", "radians_per_sample"], ["phase"]),
        helper.make_node("Sin", ["phase"], ["tone"]),
        # The level is style[0].
        helper.make_node("Flatten", ["style"], ["style_row"], axis=0),
        helper.make_node("Gather", ["style_row", "first"], ["level_row"], axis=1),
        helper.make_node("Squeeze", ["level_row"], ["level"]),
        helper.make_node("Mul", ["tone", "level"], ["waveform"]),
    ]
    graph = helper.make_graph(
        nodes,
        "corvane_standin_tone",
        inputs=[
            helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "tokens"]),
            helper.make_tensor_value_info("style", TensorProto.FLOAT, [1, STYLE_SIZE]),
            helper.make_tensor_value_info("speed", TensorProto.FLOAT, [1]),
        ],
        outputs=[
            helper.make_tensor_value_info("waveform", TensorProto.FLOAT, ["samples"]),
            helper.make_tensor_value_info("durations", TensorProto.FLOAT, ["tokens"]),
        ],
    )
    model = helper.make_model(
        graph,
        producer_name="corvane-voice stand-in",
        doc_string="Test data: a sine tone with Kokoro's interface, not a speech model.",
        opset_imports=[helper.make_opsetid("", 13)],
    )
    model.ir_version = 7
    onnx.checker.check_model(model, full_check=True)
    return model


def tokenizer():
    vocab = {PAD: 0}
    for index, symbol in enumerate(SYMBOLS, start=1):
        assert symbol not in vocab, symbol
        vocab[symbol] = index
    return {"model": {"vocab": vocab}}


def voice_pack(base):
    values = []
    for row in range(STYLE_ROWS):
        for column in range(STYLE_SIZE):
            values.append(base + 0.001 * row + 0.000001 * column)
    return struct.pack("<%df" % len(values), *values)


def check_dictionaries():
    """Every pronunciation uses only symbols the stand-in model knows."""
    known = set(SYMBOLS)
    for name, words in DICTIONARIES.items():
        for word, value in words.items():
            pronunciations = value.values() if isinstance(value, dict) else [value]
            for phonemes in pronunciations:
                unknown = set(phonemes) - known
                assert not unknown, "%s: %s has %s" % (name, word, sorted(unknown))


def json_bytes(value):
    return (json.dumps(value, ensure_ascii=False, indent=1, sort_keys=True) + "\n").encode("utf-8")


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def write_folder(folder):
    write(os.path.join(folder, "tokenizer.json"), json_bytes(tokenizer()))
    os.mkdir(os.path.join(folder, "voices"))
    for name, base in sorted(VOICES.items()):
        write(os.path.join(folder, "voices", name + ".bin"), voice_pack(base))
    os.mkdir(os.path.join(folder, "lexicon"))
    for name, words in sorted(DICTIONARIES.items()):
        write(os.path.join(folder, "lexicon", name + ".json"), json_bytes(words))
    write(os.path.join(folder, "README.txt"), README)
    # The model last: the build treats it as the sign of a finished folder.
    write(os.path.join(folder, "model_quantized.onnx"), tone_model().SerializeToString())


README = (
    b"Stand-in data folder written by scripts/make_standin.py for tests and the demo.\n"
    b"Its model makes a 440 Hz tone, not speech; its voices and dictionaries are made up.\n"
    b"The real model and voices are installed by the host application.\n"
)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("Usage: make_standin.py OUTPUT_FOLDER\n")
        return 2
    target = os.path.abspath(argv[1])
    parent = os.path.dirname(target)
    os.makedirs(parent, exist_ok=True)
    check_dictionaries()
    # Left over by a run that was killed before it could clean up.
    for name in os.listdir(parent):
        if name.startswith((".standin-new-", ".standin-old-")):
            shutil.rmtree(os.path.join(parent, name), ignore_errors=True)
    fresh = tempfile.mkdtemp(prefix=".standin-new-", dir=parent)
    old = None
    try:
        os.chmod(fresh, 0o755)
        write_folder(fresh)
        if os.path.lexists(target):
            old = tempfile.mkdtemp(prefix=".standin-old-", dir=parent)
            os.rename(target, os.path.join(old, "standin"))
        os.rename(fresh, target)
        fresh = None
    finally:
        if fresh is not None:
            shutil.rmtree(fresh, ignore_errors=True)
        if old is not None:
            shutil.rmtree(old, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

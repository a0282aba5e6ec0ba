"""Varied Japanese text for the benchmarks, made from a fixed seed so every
run measures the same bytes: sentences of kanji and katakana words, mostly
with a hiragana particle or ending after each, punctuation, some ASCII, and
line ends."""
import random

KANJI = ["人工", "知能", "東京", "大阪", "時間", "言語", "研究", "情報", "世界", "電車",
         "天気", "図書館", "新聞", "経済", "音楽", "料理", "学校", "先生", "日本語", "会議",
         "計算機", "文字", "問題", "自然", "社会", "歴史", "科学", "技術", "意味", "昇華"]
KATAKANA = ["コーヒー", "コンピュータ", "テキスト", "データ", "プログラム", "ネットワーク",
            "カメラ", "ニュース", "メール", "ゲーム", "サーバー", "ソフトウェア", "ピアノ"]
HIRAGANA = ["は", "が", "を", "に", "で", "と", "の", "から", "まで", "です", "ました",
            "させよう", "について", "している", "でした", "ですね", "かもしれない"]
PUNCT = ["、", "。", "，", "．", "！", "？", "「", "」"]
ASCII = [" ", "2026", "OK", "CPU", "http", "v1.0", "\t"]


def content_word(rng):
    roll = rng.random()
    if roll < 0.6:
        return rng.choice(KANJI)
    if roll < 0.9:
        return rng.choice(KATAKANA)
    return rng.choice(KANJI) + rng.choice(KATAKANA)  # a compound such as 東京タワー


def sentence(rng):
    """Phrases of a content word and, mostly, a particle or ending after it."""
    words = []
    for _ in range(rng.randint(2, 8)):
        words.append(content_word(rng))
        roll = rng.random()
        if roll < 0.85:
            words.append(rng.choice(HIRAGANA))
        elif roll < 0.93:
            words.append(rng.choice(PUNCT))
        else:
            words.append(rng.choice(ASCII))
    words.append(rng.choice(["。", "．", "！"]))
    return "".join(words)


def text(size, seed=2026):
    """About `size` bytes of Shift-JIS text."""
    rng = random.Random(seed)
    lines, length = [], 0
    while length < size:
        line = "".join(sentence(rng) for _ in range(rng.randint(1, 4))).encode("cp932") + b"\n"
        lines.append(line)
        length += len(line)
    return b"".join(lines)


def write_file(path, total, unique=8 * 1024 * 1024):
    """At least `total` bytes of text at `path`: `unique` bytes of it, again
    and again (far more than a branch predictor can learn)."""
    chunk = text(unique)
    with open(path, "wb") as f:
        for _ in range(-(-total // len(chunk))):
            f.write(chunk)

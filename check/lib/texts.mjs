// What the checker says, in Japanese (the composers' language, the default)
// and in English: the names of verdicts, flags and remarks, the text of each
// flag from the facts a record keeps, and the words of the summary, the
// table and the report page.

/** The languages of `--lang`. */
export const LANGUAGES = ["ja", "en"];

/** A length: "13手", or "1 ply", "13 plies". */
export function plies(n, lang) {
  if (lang === "ja") return `${n}手`;
  return `${n} ${n === 1 ? "ply" : "plies"}`;
}

export const VERDICT_NAMES = {
  ja: { sound: "完全", flagged: "要検討", "no-mate-as-stated": "不詰（記載どおり）" },
  en: { sound: "sound", flagged: "flagged", "no-mate-as-stated": "no mate, as stated" },
};

/** Names of the flags and remarks, as the summary, the table and the report's filter show them. */
export const FLAG_NAMES = {
  ja: {
    "no-mate": "不詰",
    timeout: "時間切れ",
    alternative: "余詰",
    "early-mate": "早詰",
    length: "手数違い",
    "length-not-proved": "手数未証明",
    "file-length": "記載手数の食い違い",
    intended: "作意と異なる手順",
    "pieces-left": "駒余り",
    "illegal-position": "不正な局面",
    "input-error": "読込エラー",
    "engine-error": "エンジンのエラー",
    "last-move": "最終手余詰",
    "promotion-choice": "成不成",
    "yozume-incomplete": "余詰検索未完了",
    "engine-message": "エンジンの通知",
  },
  en: {
    "no-mate": "no mate",
    timeout: "timeout",
    alternative: "alternative solution",
    "early-mate": "early mate",
    length: "length differs",
    "length-not-proved": "length not proved",
    "file-length": "lengths in the file differ",
    intended: "intended line differs",
    "pieces-left": "pieces left in hand",
    "illegal-position": "illegal position",
    "input-error": "input error",
    "engine-error": "engine error",
    "last-move": "alternative at the last move",
    "promotion-choice": "promotion choice",
    "yozume-incomplete": "alternative search incomplete",
    "engine-message": "engine message",
  },
};

const SIDES = { ja: { black: "先手（▲）", white: "後手（△）" }, en: { black: "black", white: "white" } };

/** Why a diagram is illegal (see illegalPosition). */
function illegalText(f, lang) {
  const side = SIDES[lang][f.side];
  if (lang === "ja") {
    switch (f.reason) {
      case "kings": return `${side}の玉が${f.count}枚`;
      case "no-king": return `玉方（${side}）の玉がない`;
      case "too-many": return `${f.piece}が${f.count}枚（駒は${f.max}枚まで）`;
      case "dead-piece": return `行き所のない駒 ${f.at}`;
      case "two-pawns": return `二歩 ${f.at}`;
      default: return `手番でない${side}に王手がかかっている`;
    }
  }
  switch (f.reason) {
    case "kings": return `${side} has ${f.count} kings`;
    case "no-king": return `the defender (${side}, not to move) has no king`;
    case "too-many": return `${f.count} pieces ${f.piece}, the set has ${f.max}`;
    case "dead-piece": return `${f.at} can never move (行き所のない駒)`;
    case "two-pawns": return `two unpromoted pawns of ${side} on file ${f.file}: ${f.at} (二歩)`;
    default: return `${side}, not to move, is in check`;
  }
}

/** A move as "▲２二銀" in Japanese and "S*2b ▲２二銀" in English. */
const move = (m, lang) => (lang === "ja" ? m.ja : `${m.usi} ${m.ja}`.trim());

/** The engine's message in one language: its English half before two blanks, its Japanese half after them. */
function messageHalf(message, lang) {
  const at = message.indexOf("  ");
  if (at < 0) return message;
  return lang === "ja" ? message.slice(at + 2).trim() : message.slice(0, at).trim();
}

/** The alternatives of one ply: each move with the length of its mate when the engine gave its line. */
function alternativesText(f, lang) {
  return f.alts.map((a) => `${move(a, lang)}${a.plies ? (lang === "ja" ? ` ${plies(a.plies, lang)}` : ` (${plies(a.plies, lang)})`) : ""}`)
    .join(lang === "ja" ? "、" : ", ");
}

/** The text of a flag or a remark, from the facts the record keeps. */
export function flagText(f, lang) {
  const ja = lang === "ja";
  const n = (k) => plies(k, lang);
  switch (f.code) {
    case "no-mate":
      if (ja) return f.stated ? `不詰（記載は${n(f.stated)}）` : "不詰";
      return f.stated ? `no mate (不詰), stated ${n(f.stated)}` : "no mate (不詰)";
    case "timeout":
      return ja ? `制限時間 ${f.seconds} 秒以内に答えがない` : `no answer within the time limit of ${f.seconds} s`;
    case "engine-error":
      return ja ? `エンジンのエラー：${f.detail}` : f.detail;
    case "input-error":
      return ja ? `読込エラー：${f.detail}` : `input error: ${f.detail}`;
    case "illegal-position":
      return ja ? `不正な局面：${illegalText(f, lang)}` : `illegal position: ${illegalText(f, lang)}`;
    case "length":
      if (ja) return `手数違い：${n(f.found)}、記載は${f.stated ? n(f.stated) : "不詰"}`;
      return `length differs: found ${f.found}, stated ${f.stated ? n(f.stated) : "no mate"}`;
    case "early-mate":
      return ja ? `早詰：${n(f.found)}で詰む（記載は${n(f.stated)}）` : `early mate (早詰): mate in ${n(f.found)}, stated ${n(f.stated)}`;
    case "length-not-proved": // the engine's own words, which name it
      return messageHalf(f.message, lang);
    case "file-length":
      return ja ? `記載手数の食い違い：手数は${n(f.header)}、本譜は${n(f.moves)}`
        : `the file states ${n(f.header)}, its main line has ${n(f.moves)}`;
    case "intended": {
      const who = ja ? (f.ply % 2 ? "攻方" : "玉方") : f.ply % 2 ? "attacker" : "defender";
      const end = ja ? "（手順の終わり）" : "(line ends)";
      const file = f.file ? move(f.file, lang) : end;
      const engine = f.engine ? move(f.engine, lang) : end;
      return ja ? `${f.ply}手目（${who}）で作意と異なる：作意 ${file}、エンジン ${engine}`
        : `intended line differs at ply ${f.ply} (${who}): file ${file}, engine ${engine}`;
    }
    case "pieces-left":
      return ja ? `駒余り：${f.hand}` : `pieces left in hand: ${f.hand} (駒余り)`;
    case "alternative":
      return ja ? `余詰（${f.ply}手目）：${alternativesText(f, lang)}、作意 ${f.ref.ja}（${n(f.solution)}）`
        : `alternative solution at ply ${f.ply}: ${move(f.ref, lang)} -> ${alternativesText(f, lang)}, against ${n(f.solution)} (余詰)`;
    case "promotion-choice":
      return ja ? `成不成（${f.ply}手目）：${f.ref.ja}でも${alternativesText(f, lang)}でも詰む（余詰ではない）`
        : `promotion choice at ply ${f.ply}: ${move(f.ref, lang)} or ${alternativesText(f, lang)} (成不成, no second solution)`;
    case "last-move":
      if (f.file) {
        return ja ? `最終手が作意と異なる：作意 ${f.file.ja}、エンジン ${f.engine.ja}（最終手余詰）`
          : `the last move differs from the file's: file ${move(f.file, lang)}, engine ${move(f.engine, lang)} (最終手余詰)`;
      }
      return ja ? `最終手余詰（${f.ply}手目）：${f.ref.ja}のほか${alternativesText(f, lang)}`
        : `alternative at the last move, ply ${f.ply}: ${move(f.ref, lang)} -> ${alternativesText(f, lang)} (最終手余詰)`;
    case "yozume-incomplete":
      return ja ? `余詰検索が持ち時間 ${f.seconds} 秒を使い切った：ほかの解があるかもしれない`
        : `the alternative-solution search used its whole budget of ${f.seconds} s: other solutions may exist`;
    default:
      return messageHalf(f.message ?? "", lang);
  }
}

/** The words of the summary, the table, the progress lines and the report page. */
export const WORDS = {
  ja: {
    checked: (total, engine) => `${total}題を検査${engine ? `（${engine}）` : ""}`,
    incomplete: (have, total) => `（全${total}題のうち${have}題のみ）`,
    flags: "指摘",
    remarks: "備考",
    remark: "備考",
    columns: ["#", "問題", "場所", "手数", "記載", "時間", "指摘・備考"],
    noMate: "不詰",
    mateIn: (k) => `${k}手詰`,
    notProved: "手数未証明",
    author: "作者",
    record: (k) => `第${k}局`,
    line: (k) => `${k}行`,
    stated: "記載",
    statedNoMate: "記載 不詰",
    seconds: (ms) => `${(ms / 1000).toFixed(1)} 秒`,
    solution: "解（エンジン）",
    intended: "作意（ファイル）",
    cook: (ply, move) => `余詰 ${ply}手目 ${move}`,
    lastMove: (ply, move) => `最終手余詰 ${ply}手目 ${move}`,
    promotion: (ply, move) => `成不成 ${ply}手目 ${move}`,
    title: "karvelo-check 検査結果",
    all: "すべて",
    flaggedOnly: "要検討のみ",
    blackHand: "☗先手の持駒",
    whiteHand: "☖後手の持駒",
    none: "なし",
    turn: "手番",
    timeout: "時間切れ",
    script: "盤面と手順はページのスクリプトが描きます。",
  },
  en: {
    checked: (total, engine) => `${total} problem${total === 1 ? "" : "s"} checked${engine ? ` with ${engine}` : ""}`,
    incomplete: (have, total) => ` (only ${have} of ${total})`,
    flags: "flags",
    remarks: "remarks",
    remark: "remark",
    columns: ["#", "problem", "where", "plies", "stated", "time", "flags and remarks"],
    noMate: "no mate (不詰)",
    mateIn: (k) => `mate in ${k}`,
    notProved: "length not proved",
    author: "author",
    record: (k) => `record ${k}`,
    line: (k) => `line ${k}`,
    stated: "stated",
    statedNoMate: "stated no mate",
    seconds: (ms) => `${(ms / 1000).toFixed(1)} s`,
    solution: "solution (engine)",
    intended: "intended (file)",
    cook: (ply, move) => `cook at ply ${ply}: ${move}`,
    lastMove: (ply, move) => `other last move, ply ${ply}: ${move}`,
    promotion: (ply, move) => `promotion choice, ply ${ply}: ${move}`,
    title: "karvelo-check report",
    all: "all problems",
    flaggedOnly: "flagged only",
    blackHand: "☗先手の持駒",
    whiteHand: "☖後手の持駒",
    none: "なし",
    turn: "to move",
    timeout: "timeout",
    script: "The boards and solutions are drawn by the page's script.",
  },
};

/** The counts line of a summary: "完全 7、要検討 6" or "7 sound, 6 flagged". */
export function verdictCounts(verdicts, lang) {
  const names = VERDICT_NAMES[lang];
  const parts = ["sound", "flagged", "no-mate-as-stated"].filter((v) => v !== "no-mate-as-stated" || verdicts[v])
    .map((v) => (lang === "ja" ? `${names[v]} ${verdicts[v]}`
      : `${verdicts[v]} ${v === "no-mate-as-stated" ? "without a mate as stated" : names[v]}`));
  return parts.join(lang === "ja" ? "、" : ", ");
}

/** "余詰 1, 手数違い 2": problems per flag or remark. */
export function codeCounts(map, lang) {
  return [...map].map(([code, k]) => `${FLAG_NAMES[lang][code]} ${k}`).join(lang === "ja" ? "、" : ", ");
}

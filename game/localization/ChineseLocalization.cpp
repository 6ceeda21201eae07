/*
 * Swaps the interface's English texts for Chinese ones, using the English wording itself as the
 * key. Map() joins the fixed captions with the lesson titles and objectives, TryGet() searches it
 * with a few spellings of the raw text, and the scene, button and tagline paths build on that.
 * Where no label can be translated in place, an opaque plate with Chinese text is laid on top, and
 * its fixed child name marks the job as done so that repeated calls add no second one. Labels
 * share one font, fetched on first need and kept until ReloadFont().
 */
#include "game/localization/ChineseLocalization.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiResources.h"
#include <cctype>

using namespace eng;

namespace Tovrin {

// Parallel to TitleCaps and TitleCase by index: entry 2 here answers to both "MINE FIELD" and
// "Mine Field". Reordering one array without the others pairs lessons with the wrong titles.
const std::array<std::string, 10> ChineseLocalization::LevelTitles = {
    "第一次上路", "S 形路线", "雷区", "停车", "城市道路", "鸭子过街", "加油站", "洗车", "牛路", "驾驶考试",
};

// Parallel to EnglishObjectives by index, since Map() pairs the two entry by entry.
const std::array<std::string, 10> ChineseLocalization::LevelObjectives = {
    "让她系好安全带,发动引擎,然后直行到绿色大门.",
    "完成 S 形路线,别撞倒路锥.",
    "带她穿过雷区到达大门,碰到一颗就会爆炸.",
    "停进绿色车位并停稳,千万别碰兰博基尼.",
    "进入真实车流:沿弯道行驶,在路口右转,沿街开到绿色拱门.",
    "沿街开到绿色拱门,遇到任何横穿马路的东西都要停车!",
    "沿弯道行驶,右转进入加油站,停在油泵旁的绿色车位;注意倒车出来的车辆!",
    "在路口右转,再右转进入洗车房,慢速直线穿过.",
    "沿街直行穿过路口,到达绿色大门;如果车道被挡住,绕过去.",
    "驾驶考试:系安全带,点火,绕桩,注意突发情况,最后停进绿色车位并停稳.",
};

// Two lessons stand on each row, so the second row holds entries 2 and 3, the mine field and the
// parking. These lines are not entered in Map(), so TryGet() can't find them from an English text.
const std::array<std::string, 10> ChineseLocalization::LevelIntros = {
    "嗨,哥!妈妈说你要教我开车.我已经有驾照了,算是吧.",    "S 形路线?小意思,我天生就会.",
    "等等......那些是地雷吗?谁会把驾校建在这种地方?!",    "停车?简单.等等,那是兰博基尼吗?糟了.",
    "好吧,真实道路,真实车辆,真实......后果.出发!",        "这条街真安静!树,栅栏......多宁静.肯定不会出事.",
    "我们没油了.我说的'我们'是指车,还有我.我想吃零食.",   "洗车!等等......我们要待在车里?就待在车里?还有那些刷子?",
    "一条安静的小街,新鲜空气,树,牛.等等,牛?在城里?对吧?", "就是现在,真正的考试.要是我挂了,我就跟大家说是你的错.",
};

namespace {
// These are lookup keys, so they must match the text on the labels byte for byte, punctuation
// included. A changed comma makes the lookup miss, and the label stays English.
const char* const EnglishObjectives[10] = {
    "Ask her to put her seat belt on and start the engine, then drive straight to the green gate.",
    "Complete the S-shaped course. Don't knock over the cones.",
    "Guide her through the mine field to the gate. One touch = BOOM.",
    "Park in the green spot and stop. Do NOT touch the Lamborghini.",
    "Into real traffic: follow the road round the bend, turn right at the junction and drive up the street to the green arch.",
    "Drive up the street to the green arch. STOP for anything that crosses the road!",
    "Follow the road round the bend, turn right into the gas station and stop in the green spot by the pump. Watch for cars backing out!",
    "Turn right at the junction, then right again into the car wash. Drive slowly through it and out the other side - keep it straight!",
    "Drive down the street, straight over the junction, to the green gate. If something blocks your lane, steer round it.",
    "THE DRIVING TEST: belt, engine, cone slalom, watch out for surprises, then park in the green box and STOP.",
};
// The table lookup is case-sensitive, which is why each title is listed in capitals here and in
// mixed case below.
const char* const TitleCaps[10] = {"FIRST DRIVE",   "S COURSE",    "MINE FIELD", "PARKING",  "CITY ROAD",
                                   "DUCK CROSSING", "GAS STATION", "CAR WASH",   "COW ROAD", "DRIVING TEST"};
const char* const TitleCase[10] = {"First Drive",   "S Course",    "Mine Field", "Parking",  "City Road",
                                   "Duck Crossing", "Gas Station", "Car Wash",   "Cow Road", "Driving Test"};

// The fixed captions, in groups as the screens use them.
const std::pair<const char*, const char*> Captions[] = {
    // HUD captions and command buttons
    {"Mom Meter", "妈妈的心情"},
    {"Commands", "指令"},
    {"Pranks", "整人"},
    {"TAP TO TALK", "按住说话"},
    {"TAP", "点按"},
    {"TRY", "试用"},
    {"START", "开始"},
    {"PAUSE!", "暂停!"},
    {"PAUSED", "已暂停"},
    {"VOICE COMMAND!", "语音指令!"},
    {"JUST TALKING", "随便聊聊"},
    {"How to play", "怎么玩"},
    {"Voice commands", "语音指令"},
    {"type here", "在这里输入"},
    {"Say", "说"},
    {"GO", "走"},
    {"GO!", "走!"},
    {"STOP", "停"},
    {"LEFT", "左"},
    {"RIGHT", "右"},
    {"LANE L", "左车道"},
    {"LANE R", "右车道"},
    {"FASTER", "加速"},
    {"SLOW", "减速"},
    {"STRAIGHT", "直行"},
    {"STEER", "转向"},
    {"BELT", "安全带"},
    {"ENGINE", "引擎"},
    {"BACK", "后退"},
    {"ROAD", "道路"},
    {"DRIVEWAY", "车道"},
    {"SIGNAL", "转向灯"},
    {"MIRROR", "后视镜"},
    {"COMBOS", "组合"},
    {"GO & STOP", "走 / 停"},
    {"FIX HER MISTAKES", "纠正她的错误"},
    {"SHAKE", "摇一摇"},
    {"HAIR MESS", "弄乱头发"},
    {"SLAP", "拍一下"},
    {"0 km/h", "0 公里/时"},
    {"Level 1", "第 1 课"},
    {"LEVEL 1", "第 1 课"},
    {"Control: off", "控制:关"},
    {"Control: on", "控制:开"},
    // Command help lines
    {"Wheel all the way.", "方向盘打到底."},
    {"Turns around.", "掉头."},
    {"Turns about 90 degrees.", "转大约 90 度."},
    {"Threaten to tell mom.", "威胁要告诉妈妈."},
    {"Straightens the wheel.", "回正方向盘."},
    {"Starts the engine.", "发动引擎."},
    {"Small turn.", "小幅转向."},
    {"Reverses.", "倒车."},
    {"Reverses while turning right.", "倒车时向右转."},
    {"Restarts the level.", "重新开始关卡."},
    {"One after another.", "连续执行."},
    {"She says hi.", "她打个招呼."},
    {"She mixed up left and right.", "她把左右弄混了."},
    {"She gets cocky.", "她得意起来."},
    {"She forgives you.", "她原谅你了."},
    {"She buckles up (needed first).", "她系好安全带(需要先做)."},
    {"Brakes right away!", "立刻刹车!"},
    {"Drives (forward from a stop).", "从静止向前开."},
    {"Goes slowly and turns left.", "慢速左转."},
    {"Fast - same way she is going (back stays back).", "快--保持前进方向."},
    {"Slow - same way she is going (back stays back).", "慢--保持前进方向."},
    {"A short move to that side.", "向该侧小幅移动."},
    {"A bit faster / slower, same direction.", "同方向加速 / 减速."},
    {"Tap the mic once and say any of these - each one is sent right away. Tap TRY to test one.",
     "点一下麦克风说出任意指令,会立即发送;点\"试用\"测试."},
    {"Tap the mic and say \"go forward\" - it shows right away.", "点麦克风说\"向前走\",会立即显示."},
    {"In the game, tap the big mic once and say any of these:", "游戏中点一下大麦克风,然后说:"},
    // Lesson summaries
    {"Seat belt, engine, first metres.", "安全带,点火,最初几米."},
    {"Weave through the cones.", "绕过路锥."},
    {"One wrong turn = BOOM.", "走错一步就会爆炸."},
    {"Park it. Don't touch the Lambo.", "停好,别碰兰博基尼."},
    {"Out of her street, into real traffic.", "驶出小巷,进入真实车流."},
    {"Stop for the ducks. ALL of them.", "给鸭子让路,全部都要停."},
    {"Fill up. Watch for reversing cars.", "加满油,注意倒车的车辆."},
    {"Foam everywhere. Drive straight.", "到处都是泡沫,保持直行."},
    {"A cow. On the road. Why?", "牛?在路中间?为什么?"},
    {"The final exam. Everything at once.", "最终考试,所有技能一起上."},
    {"Seat belt first. Mom checks!", "先系安全带,妈妈会检查!"},
    // Menu and settings captions
    {"Garage", "车库"},
    {"Levels", "关卡"},
    {"SELECT LEVEL!", "选择关卡!"},
    {"SETTING!", "设置!"},
    {"PRIVACY!", "隐私!"},
    {"UNLOCK", "解锁"},
    {"LOCKED", "未解锁"},
    {"UNLOCKED!", "已解锁!"},
    {"NEXT", "下一步"},
    {"CAR", "车辆"},
    {"SISTER", "姐妹"},
    {"SPEED", "速度"},
    {"HANDLING", "操控"},
    {"Progress", "进度"},
    {"CLAIM REWARD", "领取奖励"},
    {"COME BACK TOMORROW!", "明天再来!"},
    {"MIC TEST", "麦克风测试"},
    {"Microphone", "麦克风"},
    {"Hands-free mic", "免提麦克风"},
    {"Sister's voice", "姐妹语音"},
    {"She speaks her lines out loud.", "她会大声说出台词."},
    {"Auto is best. Offline needs no internet.", "自动最佳;离线无需网络."},
    {"Read online", "在线查看"},
    {"Show the tap buttons in the game.", "在游戏中显示点按按钮."},
    {"Control buttons", "控制按钮"},
    {"Lock all levels again.", "重新锁定所有关卡."},
    {"On: no button, every sentence is sent.", "开:无需按键,每句话都会发送."},
    {"REWARD:", "奖励:"},
    {"MIC: AUTO", "麦克风:自动"},
    {"MUSIC: ON", "音乐:开"},
    {"SISTER VOICE: ON", "姐妹语音:开"},
    {"HANDS-FREE MIC: OFF", "免提麦克风:关"},
    {"CAMERA: INSIDE", "视角:车内"},
    // Panel messages
    {"SPIN WHEEL AND\nCHECK YOUR <color=#FFE14A>LUCK!</color>", "转动转盘\n看看你的<color=#FFE14A>运气!</color>"},
    {"IF YOU LIKE THIS GAME THEN\n<color=#FFE14A>RATE US!</color>",
     "喜欢这个游戏的话\n<color=#FFE14A>给我们评分吧!</color>"},
    {"GAME IS PAUSED\nLET'S <color=#FFE14A>RESUME</color> THE GAME!", "游戏已暂停\n<color=#FFE14A>继续</color>游戏吧!"},
    {"ARE YOU SURE YOU WANT TO\nEXIT THIS GAME!", "你确定要\n退出游戏吗?"},
    {"PRESS 'OK' TO CONTINUE\nTHIS GAME!", "按\"确定\"继续游戏!"},
    {"THANKS TO GIVING US YOUR\nFEEDBACK!", "感谢你的反馈!"},
    {"YOU DON'T HAVE ENOUGH\nCASH!", "金币不足!"},
    // Advert placeholders
    {"Your ad would play here.\n(Add an ad network in AdService to show real ads.)",
     "这里会显示广告.\n(当前离线版不显示广告.)"},
    {"TEST AD", "测试广告"},
    {"ADS HERE", "广告位"},
    {"AD IN 3", "广告 3 秒后"},
    {"P", "P"},
    // Say-lines of the command list
    {"Say:  <b>\"start\"</b>", "说:<b>\"发动\"</b>"},
    {"Say:  <b>\"go\"</b>", "说:<b>\"走\"</b>"},
    {"Say:  <b>\"stop\"</b>", "说:<b>\"停\"</b>"},
    {"Say:  <b>\"stop. back\"</b>", "说:<b>\"停,后退\"</b>"},
    {"Say:  <b>\"back\"</b>", "说:<b>\"后退\"</b>"},
    {"Say:  <b>\"back right\"</b>", "说:<b>\"后退并右转\"</b>"},
    {"Say:  <b>\"left / right\"</b>", "说:<b>\"左 / 右\"</b>"},
    {"Say:  <b>\"little left / little right\"</b>", "说:<b>\"稍微左 / 稍微右\"</b>"},
    {"Say:  <b>\"full left / full right\"</b>", "说:<b>\"向左打满 / 向右打满\"</b>"},
    {"Say:  <b>\"left lane / right lane\"</b>", "说:<b>\"左车道 / 右车道\"</b>"},
    {"Say:  <b>\"straight\"</b>", "说:<b>\"直行\"</b>"},
    {"Say:  <b>\"slow\"</b>", "说:<b>\"慢一点\"</b>"},
    {"Say:  <b>\"fast\"</b>", "说:<b>\"快一点\"</b>"},
    {"Say:  <b>\"slow left\"</b>", "说:<b>\"慢速左转\"</b>"},
    {"Say:  <b>\"speed up / slow down\"</b>", "说:<b>\"加速 / 减速\"</b>"},
    {"Say:  <b>\"u-turn\"</b>", "说:<b>\"掉头\"</b>"},
    {"Say:  <b>\"restart\"</b>", "说:<b>\"重新开始\"</b>"},
    {"Say:  <b>\"other left\"</b>", "说:<b>\"另一边\"</b>"},
    {"Say:  <b>\"mom\"</b>", "说:<b>\"妈妈\"</b>"},
    {"Say:  <b>\"sorry\"</b>", "说:<b>\"对不起\"</b>"},
    {"Say:  <b>\"hello\"</b>", "说:<b>\"你好\"</b>"},
    {"Say:  <b>\"good job\"</b>", "说:<b>\"干得好\"</b>"},
    {"Say:  <b>\"belt on\"</b>", "说:<b>\"系安全带\"</b>"},
    // Lesson end and pause captions
    {"Time", "时间"},
    {"Strikes", "失误"},
    {"RESTART", "重新开始"},
    {"HOME", "车库"},
    {"RETRY", "重试"},
    {"RESUME", "继续"},
    {"QUIT TO GARAGE", "返回车库"},
    {"NEXT LESSON", "下一课"},
    {"BACK TO GARAGE", "返回车库"},
    {"DRIVE COMPLETE", "课程完成"},
    {"TRY AGAIN", "再试一次"},
    // The pause panel's way to the wardrobe popup
    {"SISTER'S WARDROBE", "妹妹的衣橱 ›"},
};

// Kept out of Map(): these pairs are reached through CarName() alone, so a scene label that shows
// a car name is not translated by LocalizeScene().
const std::pair<const char*, const char*> CarNames[] = {
    {"Red Rocket", "红色火箭"},  {"Blue Wave", "蓝色波浪"},   {"Golden Bolt", "金色闪电"},
    {"Pink Bubble", "粉色泡泡"}, {"Neon Viper", "霓虹毒蛇"},  {"Purple Storm", "紫色风暴"},
    {"Aqua Flash", "碧水疾风"},  {"Sunset Fire", "落日火焰"}, {"Pearl Racer", "珍珠赛车"},
};

// Also outside Map(), and read by GirlName() with an exact, case-sensitive match.
const std::pair<const char*, const char*> GirlNames[] = {
    {"Sofia", "索菲娅"}, {"Mia", "米娅"},  {"Noor", "努尔"}, {"Aisha", "艾莎"}, {"Maya", "玛雅"},
    {"Sana", "萨娜"},    {"Lily", "莉莉"}, {"Emma", "艾玛"}, {"Zara", "扎拉"},  {"Hira", "希拉"},
};

// GirlTagline() searches here first and turns to the general table only when the line is missing.
const std::pair<const char*, const char*> GirlTaglines[] = {
    {"Thinks she already has a license.", "觉得自己已经有驾照了."},
    {"Takes selfies at red lights.", "红灯时也要自拍."},
    {"Calm. Suspiciously calm.", "很冷静,冷静得可疑."},
    {"Pink everything. Including the brakes.", "什么都喜欢粉色,连刹车也是."},
    {"Speed is her love language.", "速度是她的爱的语言."},
    {"Will absolutely tell mom.", "一定会告诉妈妈."},
    {"Sporty. Thinks she's a racer.", "运动型,觉得自己是赛车手."},
    {"Screams at every cone.", "看到每个路锥都会尖叫."},
    {"Very polite. Very bad at left.", "很有礼貌,但左右不分."},
    {"Reads the manual. Ignores it.", "看过说明书,但不听."},
};

} // namespace

namespace {

// The Chinese font assets: a skin for plain labels and a font asset for
// distance-field captions. Both are Noto Sans CJK SC.
UiResourceRegistration skinAsset("KelpSansFont", UiResources::SkinMaker([] {
                                     // The skin serves as a carrier: Font() loads it by its
                                     // registered name and takes the font out of it.
                                     auto skin = std::make_shared<UISkin>();
                                     skin->font = eng::Font::Chinese();
                                     return skin;
                                 }));
// LocalizeScene() asks for this one by name on every run, so it does not pass through the cache
// that ReloadFont() clears.
UiResourceRegistration sdfAsset("KelpSans SDF", UiResources::FontMaker([] { return eng::Font::Chinese(); }));

// The flag is kept apart from the pointer so that a failed load is remembered too. With the
// pointer alone, each label would repeat the load and log the error again.
struct FontState {
    std::shared_ptr<eng::Font> font;
    bool fontTried = false;
};
// A function-local static is built on first use, so callers don't depend on the order in which
// static objects are initialized.
FontState& Fonts() {
    static FontState s;
    return s;
}

const char* const Space = " \t\n\r\f\v";

// Cuts white space at both ends and leaves the inside alone: "\n Level 2 " becomes "Level 2". Text
// made of white space only gives an empty string.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(Space);
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(Space);
    return s.substr(a, b - a + 1);
}

// Folds case byte by byte. The casts to unsigned char are needed because UTF-8 text has bytes
// above 127, which may be negative as plain char, and std::tolower is undefined for those.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The word, then white space of any kind ("Level 3", "LESSON\t3").
bool StartsWithWordNoCase(const std::string& s, const std::string& word) {
    // The size test must come first and be strict, as it guarantees a byte to read after the word.
    // "Level" alone fails on it, and "Levels" fails on the white space test.
    return s.size() > word.size() && StartsWithNoCase(s, word) &&
           std::isspace(static_cast<unsigned char>(s[word.size()]));
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    // The tail cut off here is exactly as long as the suffix, so the prefix test compares all of
    // it.
    return StartsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// Scans the table in order and returns the first match, or the input unchanged. The optional flag
// lets a caller tell a miss from a hit, which the returned text alone doesn't show.
std::string Lookup(const std::pair<const char*, const char*>* table, size_t n, const std::string& english,
                   bool* found = nullptr) {
    for (size_t i = 0; i < n; ++i)
        if (english == table[i].first) {
            if (found) *found = true;
            return table[i].second;
        }
    if (found) *found = false;
    return english;
}

Text* FirstLabel(GameObject* go) {
    auto labels = go->GetComponentsInChildren<Text>(true);
    return labels.empty() ? nullptr : labels.front();
}

// Looks at direct children only. A child already marked for destruction counts as absent, so a
// plate on its way out doesn't stop a new one from being built.
bool HasChild(GameObject* go, const std::string& name) {
    for (Transform* c : go->transform()->Children())
        if (c->gameObject()->name == name && !c->gameObject()->DestroyRequested()) return true;
    return false;
}

// A gold Chinese heading on an opaque plate; neither catches taps.
void BuildPlate(GameObject* host, const std::string& name, const Vec2& min, const Vec2& max, const Color& plate,
                const std::string& chinese, int minSize, int maxSize, const Color& outline, const Vec2& offset) {
    GameObject* go = GameObject::Create(name, host->transform());
    // The corners are fractions of the host's rectangle, so the plate scales with it.
    go->AddComponent<RectTransform>()->SetAnchorRect(min, max);
    auto* img = go->AddComponent<Image>();
    // The caller's alpha is dropped and set to 1, since the plate has to hide the English artwork
    // beneath it.
    img->color = Color(plate.r, plate.g, plate.b, 1.f);
    img->raycastTarget = false;

    GameObject* tgo = GameObject::Create("Text", go->transform());
    tgo->AddComponent<RectTransform>()->SetAnchorRect(0.02f, 0.02f, 0.98f, 0.98f);
    auto* t = tgo->AddComponent<Text>();
    t->font = ChineseLocalization::Font();
    t->text = chinese;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = Color(1.f, 0.82f, 0.18f, 1.f);
    t->raycastTarget = false;
    // The size is fitted between the two limits, so short and long headings can share the same
    // plate.
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = minSize;
    t->resizeTextMaxSize = maxSize;
    auto* o = tgo->AddComponent<Outline>();
    o->effectColor = outline;
    o->effectDistance = offset;
}

} // namespace

// Built on the first call and kept for the rest of the run. That call must come after LevelTitles
// and LevelObjectives are initialized, because their strings are copied in here.
const std::unordered_map<std::string, std::string>& ChineseLocalization::Map() {
    static const std::unordered_map<std::string, std::string> map = [] {
        std::unordered_map<std::string, std::string> m;
        // emplace keeps an existing entry, so if a key turns up twice the first one wins, and
        // captions go in ahead of titles and objectives.
        for (auto& [en, zh] : Captions) m.emplace(en, zh);
        for (int i = 0; i < 10; ++i) {
            m.emplace(TitleCaps[i], LevelTitles[i]);
            m.emplace(TitleCase[i], LevelTitles[i]);
            m.emplace(EnglishObjectives[i], LevelObjectives[i]);
        }
        return m;
    }();
    return map;
}

// Tries the load once and then returns the cached result, which is null if the load failed.
// Callers must allow for null until ReloadFont() permits another try.
std::shared_ptr<eng::Font> ChineseLocalization::Font() {
    FontState& s = Fonts();
    if (!s.fontTried) {
        s.fontTried = true;
        if (auto skin = UiResources::LoadSkin("KelpSansFont")) s.font = skin->font;
        if (!s.font) Log::Error("Missing KelpSans font reference.");
    }
    return s.font;
}

// Resets the tried flag along with the pointer, so the next Font() call loads again even after a
// failure. Labels are not visited here; they need ApplyFont() to pick up the new font.
void ChineseLocalization::ReloadFont() { Fonts() = FontState{}; }

// Tries the text as it is, then trimmed, then with written-out line breaks decoded, and stops at
// the first hit. The output is written only on success, so on false the caller's string is
// unchanged.
bool ChineseLocalization::TryGet(const std::string& raw, std::string& chinese) {
    if (raw.empty()) return false;
    const auto& m = Map();
    if (auto it = m.find(raw); it != m.end()) return chinese = it->second, true;
    // Lets " PAUSED\n" find "PAUSED". The result is the table's text, so the outer white space is
    // not put back.
    std::string trimmed = Trim(raw);
    if (trimmed != raw)
        if (auto it = m.find(trimmed); it != m.end()) return chinese = it->second, true;
    // Some keys contain real line breaks, while a label may carry a backslash followed by the
    // letter n. This turns each such pair into one newline. It starts from the raw text, not the
    // trimmed one, so a label that needs both repairs is not found.
    std::string unescaped;
    for (size_t i = 0; i < raw.size(); ++i) {
        // The bound check comes before the look ahead, so a backslash at the very end is copied as
        // it is.
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
            unescaped += '\n';
            ++i;
        } else unescaped += raw[i];
    }
    if (unescaped != raw)
        if (auto it = m.find(unescaped); it != m.end()) return chinese = it->second, true;
    return false;
}

// A miss returns the English, so the result can be shown without a check.
std::string ChineseLocalization::T(const std::string& english) {
    std::string zh;
    return TryGet(english, zh) ? zh : english;
}

void ChineseLocalization::ApplyFont(Text* label) {
    if (!label) return;
    // With no font loaded the label keeps the one it has, rather than being set to null.
    if (auto f = Font()) label->font = f;
}

// Can run again over labels it has already done: the translated forms match neither the table keys
// nor the patterns below, so they stay as they are.
void ChineseLocalization::LocalizeScene() {
    if (auto sdf = UiResources::LoadFont("KelpSans SDF"))
        for (SdfText* t : FindObjectsOfType<SdfText>(true)) t->font = sdf;
    for (Text* label : FindObjectsOfType<Text>(true)) {
        ApplyFont(label);
        const std::string& text = label->text;
        std::string zh;
        // The patterns read the text without the white space around it, and a word
        // pattern takes any white space after its word: else "\nLevel 2 km/h" or
        // "Level\t km/h" would turn into another pattern's text at the next scene
        // start (each one localizes every label still loaded).
        const std::string t = Trim(text);
        // The table goes first, the patterns catch the numbered rest. "Level 3" is not a key, so 6
        // bytes are cut, the word and one white space, and "3" goes into the Chinese form; "LESSON
        // 3" loses 7. " km/h" is 5 bytes, so "45 km/h" keeps "45". Case is ignored, so "LEVEL 3"
        // takes the first pattern too.
        if (TryGet(text, zh)) label->text = zh;
        else if (StartsWithWordNoCase(t, "Level")) label->text = "第 " + Trim(t.substr(6)) + " 课";
        else if (StartsWithWordNoCase(t, "LESSON")) label->text = "第 " + Trim(t.substr(7)) + " 课";
        else if (EndsWithNoCase(t, " km/h")) label->text = Trim(t.substr(0, t.size() - 5)) + " 公里/时";
    }
}

// Works in one of two ways. A caption found in the table is translated in place, and the chinese
// and background arguments go unused; otherwise both are used to build a cover over the button.
void ChineseLocalization::LocalizeButton(Button* button, const std::string& chinese, const Color& background) {
    if (!button) return;
    GameObject* go = button->gameObject();
    if (Text* caption = FirstLabel(go); caption && !caption->text.empty()) {
        std::string zh;
        if (TryGet(caption->text, zh)) {
            caption->text = zh;
            ApplyFont(caption);
            return;
        }
    }
    // An existing cover is left as it is, so a later call with other wording does not change it.
    if (HasChild(go, "ChineseLabel")) return;
    // The English is part of the artwork: hide it and lay a Chinese caption over the whole button.
    for (Graphic* g : go->GetComponentsInChildren<Graphic>(true))
        if (g->gameObject() != go) g->SetEnabled(false);

    // Created after the loop above has run, or the cover would be disabled along with the old
    // graphics.
    GameObject* cover = GameObject::Create("ChineseLabel", go->transform());
    cover->AddComponent<RectTransform>()->Stretch();
    auto* img = cover->AddComponent<Image>();
    img->color = Color(background.r, background.g, background.b, 1.f);
    // The child graphics were just switched off, so the cover takes the taps in their place. The
    // button's target moves to it as well, since the former one may be hidden or lie beneath it.
    img->raycastTarget = true;
    button->targetGraphic = img;

    GameObject* tgo = GameObject::Create("Text", cover->transform());
    tgo->AddComponent<RectTransform>()->SetAnchorRect(0.02f, 0.02f, 0.98f, 0.98f);
    auto* t = tgo->AddComponent<Text>();
    t->font = Font();
    t->text = chinese;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = Color::White();
    // Taps on the lettering are left to the cover image behind it.
    t->raycastTarget = false;
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 9;
    t->resizeTextMaxSize = 30;
    auto* o = tgo->AddComponent<Outline>();
    o->effectColor = Color(0.f, 0.f, 0.f, 0.75f);
    o->effectDistance = Vec2(1.2f, -1.2f);
}

// A title with its own Text is rewritten on every call. One without gets a plate over its whole
// area, and that plate keeps the wording of the first call.
void ChineseLocalization::LocalizeTitle(GameObject* title, const std::string& chinese) {
    if (!title) return;
    if (Text* own = title->GetComponent<Text>()) {
        own->text = chinese;
        ApplyFont(own);
        return;
    }
    if (HasChild(title, "ChineseTitle")) return;
    BuildPlate(title, "ChineseTitle", Vec2(0.f), Vec2(1.f), Color(0.04f, 0.07f, 0.12f), chinese, 14, 52,
               Color(0.25f, 0.1f, 0.f, 0.95f), Vec2(2.f, -2.f));
}

void ChineseLocalization::LocalizeTopTitle(GameObject* panel, const std::string& chinese) {
    if (!panel || HasChild(panel, "ChineseTopTitle")) return;
    // The band runs from 28% to 88% of the panel's width and from 87.5% to 99% of its height.
    BuildPlate(panel, "ChineseTopTitle", Vec2(0.28f, 0.875f), Vec2(0.88f, 0.99f), Color(0.03f, 0.08f, 0.15f), chinese,
               12, 36, Color(0.2f, 0.08f, 0.f, 0.95f), Vec2(1.5f, -1.5f));
}

// Picks the child with the largest sizeDelta area as the place for a heading, at any depth the
// search returns. If no child qualifies, the panel itself is the host.
GameObject* ChineseLocalization::PanelTitleHost(GameObject* panel) {
    if (!panel) return nullptr;
    GameObject* host = panel;
    // Below any real area, so the first child that passes the filters is taken.
    float best = -1.f;
    for (RectTransform* r : panel->GetComponentsInChildren<RectTransform>(true)) {
        if (r->gameObject() == panel) continue;
        Vec2 size = r->sizeDelta;
        // Both sides must reach their minimum. A 900 by 80 strip is dropped for its height,
        // although its area of 72000 is more than the 60000 of a 300 by 200 box.
        if (size.x < 150.f || size.y < 100.f) continue;
        bool stretched =
            r->anchorMin.x <= 0.01f && r->anchorMin.y <= 0.01f && r->anchorMax.x >= 0.99f && r->anchorMax.y >= 0.99f;
        // Children anchored to all four edges of their parent, within 0.01, are passed over
        // whatever their sizeDelta.
        if (stretched) continue;
        float area = size.x * size.y;
        // The comparison is strict, so of two equal areas the one met first stays.
        if (area > best) {
            best = area;
            host = r->gameObject();
        }
    }
    return host;
}

void ChineseLocalization::LocalizePanelTitle(GameObject* panel, const std::string& chinese, float topMin,
                                             float topMax) {
    GameObject* host = PanelTitleHost(panel);
    // A null panel gives a null host, so this one test covers both. The marker is looked for on
    // the host, because that is where the plate is attached.
    if (!host || HasChild(host, "ChinesePanelTitle")) return;
    // topMin and topMax are fractions of the host's height, measured from the bottom: 0.85 and
    // 0.97 would give a band 12% high near the top.
    BuildPlate(host, "ChinesePanelTitle", Vec2(0.05f, topMin), Vec2(0.95f, topMax), Color(0.03f, 0.08f, 0.15f), chinese,
               12, 38, Color(0.2f, 0.08f, 0.f, 0.95f), Vec2(1.5f, -1.5f));
}

// A name that isn't in the table comes back unchanged, so new cars show their English name until a
// pair is added.
std::string ChineseLocalization::CarName(const std::string& english) {
    return Lookup(CarNames, std::size(CarNames), english);
}

std::string ChineseLocalization::GirlName(const std::string& english) {
    return Lookup(GirlNames, std::size(GirlNames), english);
}

std::string ChineseLocalization::GirlTagline(const std::string& english) {
    bool found = false;
    std::string zh = Lookup(GirlTaglines, std::size(GirlTaglines), english, &found);
    // The flag decides here: on a miss the line gets a second chance in the general table through
    // T(), which returns the English if that fails too.
    return found ? zh : T(english);
}

} // namespace Tovrin

/*
 * Holds the fixed list of words QUIZWORD draws from and hands it out as one view. The order
 * carries no meaning for the quiz, which filters by length and draws at random, so a new word can
 * go under whichever heading suits it. An entry needs capitals and no sign but a blank: spell_word
 * shows anything else as an empty screen, and the quiz's read_answer takes no dash or digit. A
 * word should stand here once, since pick_word compares the number of words asked with the size of
 * the pool.
 */
#include "lessons/quizword/words.h"

namespace kolvari {

namespace {

// The lessons' words in their order, then words of the theater and of every day. Capitals
// only; MAKE UP keeps its blank, which is shown as a blank screen.
// clang-format off
constexpr const char* words[] = {
    // CURTAIN1
    "PRODUCE", "DIRECT", "THEATER", "STAGE", "MANAGE", "PERFORMANCE", "PERFORMER",
    // CURTAIN2
    "IMPROVISE", "SCENE", "ROLE", "SCRIPT", "COSTUME", "MAKE UP", "REHEARSE",
    // CURTAIN3
    "ACT", "DRAMA", "COMEDY", "TRAGEDY", "PROGRAM", "AUDIENCE", "BALLET",
    // TRAITS
    "BRIGHTER", "DARKER", "FASTER", "SLOWER", "LOUDER", "LITTLE", "BIG", "QUIETER",
    // MOODS
    "EMBARRASSED", "RELIEVED", "JEALOUS", "SURPRISED", "ENTHUSIASTIC", "CURIOUS", "DISCOURAGED",
    "FRUSTRATED",
    // HEARTS
    "LOVE", "ANGRY", "SAD", "HAPPY", "HURT", "PROUD", "AFRAID", "SORRY",
    // The stage and the house
    "ACTOR", "ACTRESS", "AISLE", "APPLAUSE", "ARENA", "AUDITION", "BACKDROP", "BACKSTAGE",
    "BALCONY", "BAND", "BOW", "CAST", "CHARACTER", "CHORUS", "CIRCUS", "CLAP", "CLOWN", "COMEDIAN",
    "CROWD", "CUE", "CURTAIN", "DANCE", "DANCER", "DIALOGUE", "DIRECTOR", "DRESSER", "DRUM",
    "ENCORE", "ENTRANCE", "EXIT", "FESTIVAL", "FLUTE", "GALLERY", "HERO", "INTERMISSION", "JAZZ",
    "JESTER", "JUGGLER", "KING", "LIGHTS", "LINES", "LOBBY", "MASK", "MIME", "MIRROR", "MONOLOGUE",
    "MUSIC", "MUSICAL", "OPERA", "ORCHESTRA", "OVERTURE", "PIANO", "PLAY", "PLAYWRIGHT", "PLOT",
    "POSTER", "PREMIERE", "PROMPT", "PROP", "PUPPET", "QUEEN", "REHEARSAL", "SCENERY", "SEAT",
    "SET", "SHOW", "SINGER", "SOLO", "SONG", "SPOTLIGHT", "STAR", "STORY", "STUDIO", "TAP",
    "TICKET", "TOUR", "USHER", "VILLAIN", "VIOLIN", "VOICE", "WARDROBE", "WING", "WRITER",
    // Every day
    "DO", "GO", "HI", "IT", "ME", "NO", "UP", "US", "WE", "APPLE", "BABY", "BAG", "BATH", "BEACH",
    "BED", "BICYCLE", "BIRD", "BIRTHDAY", "BLANKET", "BLUE", "BOOK", "BREAD", "BREAKFAST",
    "BROTHER", "BUS", "BUTTER", "CAR", "CAT", "CHAIR", "CHEESE", "CHOCOLATE", "CITY", "CLOCK",
    "COAT", "COFFEE", "CRY", "DINNER", "DOCTOR", "DOG", "DOOR", "DRINK", "EAT", "EGG", "EVENING",
    "EYE", "FACE", "FAMILY", "FATHER", "FINGER", "FISH", "FLOWER", "FRIEND", "GAME", "GARDEN",
    "GREEN", "HAND", "HAT", "HELLO", "HOLIDAY", "HOME", "HOSPITAL", "HOUSE", "JOB", "JOKE", "JUMP",
    "KEY", "KITCHEN", "LAUGH", "LEARN", "LETTER", "LIBRARY", "LUNCH", "MARKET", "MILK", "MONEY",
    "MOON", "MORNING", "MOTHER", "MOUNTAIN", "MUSEUM", "NAME", "NEIGHBOR", "NIGHT", "NURSE",
    "OFFICE", "ORANGE", "PAPER", "PARK", "PARTY", "PEN", "PHONE", "PILLOW", "PIZZA", "PLEASE",
    "PUZZLE", "QUESTION", "QUICK", "RAIN", "READ", "RED", "RIVER", "RUN", "SALT", "SCHOOL",
    "SHIRT", "SHOE", "SHOP", "SIGN", "SISTER", "SLEEP", "SMILE", "SNOW", "SOAP", "SOUP", "SPRING",
    "STREET", "STUDENT", "SUGAR", "SUMMER", "SUN", "TABLE", "TEA", "TEACHER", "THANK", "TODAY",
    "TOMORROW", "TOWEL", "TRAIN", "TRAVEL", "TREE", "UMBRELLA", "VILLAGE", "WALK", "WATER", "WEEK",
    "WHITE", "WINDOW", "WINTER", "WORK", "YEAR", "YELLOW", "YESTERDAY", "ZERO", "ZOO",
};
// clang-format on

}  // namespace

// The view points into static storage, so it stays valid for the whole run and copies nothing. It
// serves as the quiz's default list, and it must not be empty, or pick_word would have nothing to
// draw. Each length finds words in it: DO has 2 letters, STAGE 5 and PERFORMANCE 11, so the quiz's
// fallback to the whole list is not needed here.
std::span<const char* const> quizword_words() { return words; }

}  // namespace kolvari

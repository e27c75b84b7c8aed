#define LED (13) /* the
  built-in one */
#define BIG \
  7
#define F(x) x
#undef BIG
const int a = 3, b = (4), c[] = {5};
static constexpr uint8_t chained = a;
int moving = 2;
const char* s = R"x(tone(7))x";
char q = ')';
void loop() {
  for (int p = 2; p < 6; p++) pinMode(p, OUTPUT);
  digitalWrite(LED, !digitalRead(LED_BUILTIN));
  analogWrite(chained, 0x7F); analogRead(A15); tone(1'0, 440, 100); noTone(010);
  moving++; digitalWrite(moving, HIGH);
  servo.digitalWrite(3, 1); pinMode(6, OUTPUT

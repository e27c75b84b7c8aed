// Traffic light with a walk button
#define RED 8
#define YELLOW 9
const uint8_t GREEN = 10;
const int walkButton = 2;
int phase = 0;

void setup() {
  pinMode(RED, OUTPUT); pinMode(YELLOW, OUTPUT); pinMode(GREEN, OUTPUT);
  pinMode(walkButton, INPUT_PULLUP);
  Serial.begin(115200);
}

void show(int pin) {
  digitalWrite(RED, pin == RED);
  digitalWrite(YELLOW, pin == YELLOW);
  digitalWrite(GREEN, pin == GREEN);
}

void loop() {
  if (digitalRead(walkButton) == LOW) phase = 2;
  switch (phase) {
    case 0: show(GREEN); break;
    case 1: show(YELLOW); break;
    default: show(RED); tone(11, 880, 200);
  }
  phase = (phase + 1) % 3;
  Serial.println("phase: " + String(phase));
  delay(1000);
}
